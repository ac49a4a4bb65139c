// Rewrapping the main screen to a new width: every line that wrapped at the
// old margin is joined again and split again at the new one, in the
// scrollback and on the screen alike, and the cursor stays on its
// character. Lines that ended before the margin stay lines of their own,
// blank ones included.
#pragma once

#include "grid.hpp"
#include "scrollback.hpp"

namespace morv_pty {

struct ReflowCursor {
  int row = 0;
  int col = 0;
  bool pending_wrap = false;
};

// Rewraps `grid` and `history` to `cols` columns, keeping the grid's height:
// the screen shows the last rows of the rewrapped text, the rows above it
// go to the history. `cursor` moves with its character.
void reflow(Grid& grid, Scrollback& history, int cols, ReflowCursor& cursor);

}  // namespace morv_pty
