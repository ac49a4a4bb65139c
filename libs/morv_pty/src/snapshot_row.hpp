// A row of the screen model as snapshot cells.
#pragma once

#include "morv_pty/terminal_snapshot.hpp"
#include "row.hpp"

namespace morv_pty {

// Writes every cell of `row` into `out` (room for `row.cols()` cells),
// whatever `out` held before.
void snapshot_row(const Row& row, TerminalCell* out);

}  // namespace morv_pty
