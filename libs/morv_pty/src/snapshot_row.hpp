// A row of the screen model as snapshot cells.
#pragma once

#include <string>

#include "morv_pty/terminal_snapshot.hpp"
#include "row.hpp"

namespace morv_pty {

// Writes every cell of `row` into `out` (room for `row.cols()` cells),
// whatever `out` held before; the whole text of a cluster too long for a
// cell is appended to `long_texts`, the snapshot's, which the cell refers
// to.
void snapshot_row(const Row& row, TerminalCell* out, std::string& long_texts);

}  // namespace morv_pty
