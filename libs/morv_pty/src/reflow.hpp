// Rewrapping the main screen to a new width, line by line as tmux does it,
// since programs that redraw after a resize (shells above all) expect the
// text and the cursor where tmux leaves them. The lines of the scrollback
// and of the screen are taken in order, oldest first: one that fits the new
// width is kept as it is, a longer one is split, and one that wrapped at the
// old margin takes in as much of the next lines as fits. Only the cells text
// was written to are rewrapped (Row::used). The screen then shows the last
// rows of the result.
#pragma once

#include "grid.hpp"
#include "scrollback.hpp"

namespace morv_pty {

struct ReflowCursor {
  int row = 0;
  int col = 0;
  bool pending_wrap = false;
};

// Rewraps `grid` and `history` to `cols` columns, keeping the grid's height.
// The cursor stays on its character; one past the text of its row goes to
// the end of its line's text. One that ends in the scrollback goes home.
void reflow(Grid& grid, Scrollback& history, int cols, ReflowCursor& cursor);

}  // namespace morv_pty
