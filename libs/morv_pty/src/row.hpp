// One row of the screen: exactly `cols` cells, and beside them the combining
// characters of the few cells that have any. Every edit keeps double-width
// characters whole: a half left behind by an overwrite, erase or shift
// becomes a blank. The row also knows how far text was written into it,
// which is what a resize rewraps. Whatever may change its cells or their
// marks takes its content stamp. Not thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cell.hpp"
#include "content_stamp.hpp"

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
  Row(int cols, CellColor bg)
      : cells_(static_cast<std::size_t>(cols), blank_cell(bg)),
        extent_(bg.is_default() ? 0 : static_cast<std::uint16_t>(cols)) {}

  int cols() const { return static_cast<int>(cells_.size()); }
  Cell& operator[](int col) {
    stamp_.changed();
    return cells_[static_cast<std::size_t>(col)];
  }
  const Cell& operator[](int col) const { return cells_[static_cast<std::size_t>(col)]; }
  Cell* data() {
    stamp_.changed();
    return cells_.data();
  }
  const Cell* data() const { return cells_.data(); }
  // Names the cells and marks as they stand (ContentStamp).
  std::uint64_t content_stamp() const { return stamp_.value(); }

  // The combining characters of `col`, empty when it has none.
  std::u32string_view marks(int col) const;
  void add_mark(int col, char32_t cp);

  // Makes [from, to) writable: drops its marks and blanks the outer half of
  // any double-width character cut by either end.
  void prepare_write(int from, int to);
  // Blanks part of the row; the cells stay part of its text.
  void erase(int from, int to, CellColor bg);
  // Blanks the whole row: it holds no text any more and no longer goes on
  // into the next.
  void clear(CellColor bg);
  // Shifting cells writes every column they pass, as tmux counts it: all
  // of them for an insert, all but the `n` vacated at the end for a delete.
  void insert_blanks(int at, int n, CellColor bg);
  void delete_cells(int at, int n, CellColor bg);
  // Truncates or extends with blanks; a double-width character cut by the
  // new end is blanked.
  void resize(int cols);

  // The line goes on in the next row: the text reached the margin and the
  // terminal wrapped it there, so a resize joins the two again.
  bool wrapped() const { return wrapped_; }
  void set_wrapped(bool wrapped) { wrapped_ = wrapped; }
  // The cells that hold the line's text: up to the last one text was
  // written to. Cells erased with a background colour beyond it, or the
  // column a double-width character skipped when it wrapped, are not text.
  int used() const { return used_; }
  // Text was written up to `end`.
  void mark_used(int end) {
    if (end > used_) used_ = static_cast<std::uint16_t>(end);
    if (end > extent_) extent_ = static_cast<std::uint16_t>(end);
  }
  // No cell at or past this column is more than a plain blank: the text and
  // the blanks erased with a colour lie before it (it may lie further out).
  int extent() const { return extent_; }
  // Blanks other than plain ones were written up to `end`.
  void mark_blanks(int end) {
    if (end > extent_) extent_ = static_cast<std::uint16_t>(end);
  }
  // The cells [from, to), written last, are blank again and no text.
  void retract_used(int from, int to) {
    if (used_ == to) used_ = static_cast<std::uint16_t>(from);
  }

  std::size_t memory_bytes() const;

 private:
  void split_at(int col);
  void drop_marks(int from, int to);
  void mark_blanks(int end, CellColor bg) {
    if (!bg.is_default()) mark_blanks(end);
  }

  std::vector<Cell> cells_;
  std::vector<Mark> marks_;
  ContentStamp stamp_;
  std::uint16_t used_ = 0;
  std::uint16_t extent_ = 0;
  bool wrapped_ = false;
};

}  // namespace morv_pty
