// One row of the screen: exactly `cols` cells, and beside them the combining
// characters of the few cells that have any. Every edit keeps double-width
// characters whole: a half left behind by an overwrite, erase or shift
// becomes a blank. Not thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cell.hpp"

namespace morv_pty {

// More combining characters than any script needs; a stream of them on one
// cell must not grow memory without end.
inline constexpr std::size_t kMaxCombining = 16;

struct Mark {
  std::uint16_t col = 0;
  std::u32string chars;
};

class Row {
 public:
  Row() = default;
  Row(int cols, CellColor bg) : cells_(static_cast<std::size_t>(cols), blank_cell(bg)) {}

  int cols() const { return static_cast<int>(cells_.size()); }
  Cell& operator[](int col) { return cells_[static_cast<std::size_t>(col)]; }
  const Cell& operator[](int col) const { return cells_[static_cast<std::size_t>(col)]; }
  Cell* data() { return cells_.data(); }
  const Cell* data() const { return cells_.data(); }

  // The combining characters of `col`, empty when it has none.
  std::u32string_view marks(int col) const;
  void add_mark(int col, char32_t cp);

  // Makes [from, to) writable: drops its marks and blanks the outer half of
  // any double-width character cut by either end.
  void prepare_write(int from, int to);
  void erase(int from, int to, CellColor bg);
  void clear(CellColor bg);
  void insert_blanks(int at, int n, CellColor bg);
  void delete_cells(int at, int n, CellColor bg);
  // Truncates or extends with blanks; a double-width character cut by the
  // new end is blanked.
  void resize(int cols);

  // The line goes on in the next row: the text reached the margin and the
  // terminal wrapped it there, so a resize joins the two again.
  bool wrapped() const { return wrapped_; }
  void set_wrapped(bool wrapped) { wrapped_ = wrapped; }
  // The cells that hold the line's text: up to the last one that is not
  // blank, or all of them when the line wraps (its blanks lie inside the
  // text). Inline: every line that scrolls off asks.
  int used() const {
    int used = cols();
    while (!wrapped_ && used > 0 && is_blank(cells_[static_cast<std::size_t>(used - 1)])) --used;
    return used;
  }

  std::size_t memory_bytes() const;

 private:
  void split_at(int col);
  void drop_marks(int from, int to);

  std::vector<Cell> cells_;
  std::vector<Mark> marks_;
  bool wrapped_ = false;
};

}  // namespace morv_pty
