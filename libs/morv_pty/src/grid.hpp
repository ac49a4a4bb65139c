// The rows of one screen, kept in a ring: scrolling the whole screen by a
// line moves the ring's start and clears one row, so it costs O(columns)
// whatever the height. Scrolling part of the screen swaps rows (three
// pointers each), never cells. Not thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "row.hpp"

namespace morv_pty {

class Scrollback;

class Grid {
 public:
  Grid(int rows, int cols);

  int rows() const { return static_cast<int>(rows_.size()); }
  int cols() const { return cols_; }

  Row& row(int y) { return rows_[index(y)]; }
  const Row& row(int y) const { return rows_[index(y)]; }

  // Scrolls rows [top, bottom] up by `n`: the top rows leave (into
  // `history` when given), blank rows with background `bg` come in at the
  // bottom.
  void scroll_up(int top, int bottom, int n, CellColor bg, Scrollback* history);
  void scroll_down(int top, int bottom, int n, CellColor bg);
  void clear(CellColor bg);

  void set_cols(int cols);
  // Removes `n` rows at the bottom.
  void drop_bottom(int n);
  // Removes `n` rows at the top, into `history` when given.
  void drop_top(int n, Scrollback* history);
  // Adds `n` rows at the top, from `history` while it has lines to give back
  // (Scrollback::pop), and returns how many came from it; the rest are
  // added blank at the bottom.
  int grow(int n, Scrollback* history);

  // The rows from the top, leaving none; `replace_rows` puts rows of a new
  // width in their place.
  std::vector<Row> take_rows();
  void replace_rows(std::vector<Row> rows, int cols);

  std::size_t memory_bytes() const;

 private:
  std::size_t index(int y) const {
    std::size_t i = start_ + static_cast<std::size_t>(y);
    return i >= rows_.size() ? i - rows_.size() : i;
  }
  // Puts the ring in plain order (start 0) before rows are added or removed.
  void normalise();

  std::vector<Row> rows_;
  std::size_t start_ = 0;
  int cols_;
};

}  // namespace morv_pty
