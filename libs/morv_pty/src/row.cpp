// Row edits. Marks are few (only cells with combining characters have one),
// so they are searched and shifted linearly.
#include "row.hpp"

#include <algorithm>

namespace morv_pty {

std::u32string_view Row::marks(int col) const {
  for (const Mark& m : marks_) {
    if (m.col == col) return m.chars;
  }
  return {};
}

void Row::add_mark(int col, char32_t cp) {
  stamp_.changed();
  Cell& cell = (*this)[col];
  if (cell.ch & kCombined) {
    for (Mark& m : marks_) {
      if (m.col != col) continue;
      if (m.chars.size() < kMaxCombining) m.chars.push_back(cp);
      return;
    }
  }
  cell.ch |= kCombined;
  marks_.push_back(Mark{static_cast<std::uint16_t>(col), std::u32string(1, cp)});
}

void Row::drop_marks(int from, int to) {
  if (marks_.empty()) return;
  std::erase_if(marks_, [&](const Mark& m) { return m.col >= from && m.col < to; });
}

// Blanks both halves of a double-width character that straddles the boundary
// before `col`.
void Row::split_at(int col) {
  if (col <= 0 || col >= cols()) return;
  Cell& right = (*this)[col];
  if (!(right.ch & kContinuation)) return;
  Cell& left = (*this)[col - 1];
  if (left.ch & kCombined) drop_marks(col - 1, col);
  left = blank_cell(left.rendition.bg());
  right = blank_cell(right.rendition.bg());
}

void Row::prepare_write(int from, int to) {
  stamp_.changed();
  split_at(from);
  split_at(to);
  drop_marks(from, to);
}

void Row::erase(int from, int to, CellColor bg) {
  stamp_.changed();
  from = std::max(from, 0);
  to = std::min(to, cols());
  if (from >= to) return;
  prepare_write(from, to);
  std::fill(cells_.begin() + from, cells_.begin() + to, blank_cell(bg));
  mark_blanks(to, bg);
}

void Row::clear(CellColor bg) {
  stamp_.changed();
  marks_.clear();
  used_ = 0;
  extent_ = bg.is_default() ? 0 : static_cast<std::uint16_t>(cols());
  wrapped_ = false;
  std::fill(cells_.begin(), cells_.end(), blank_cell(bg));
}

void Row::insert_blanks(int at, int n, CellColor bg) {
  stamp_.changed();
  if (at < 0 || at >= cols() || n <= 0) return;
  n = std::min(n, cols() - at);
  split_at(at);
  split_at(cols() - n);  // the cells pushed off the end
  drop_marks(cols() - n, cols());
  std::move_backward(cells_.begin() + at, cells_.end() - n, cells_.end());
  std::fill(cells_.begin() + at, cells_.begin() + at + n, blank_cell(bg));
  for (Mark& m : marks_) {
    if (m.col >= at) m.col = static_cast<std::uint16_t>(m.col + n);
  }
  if (at + n < cols()) mark_used(cols());
  mark_blanks(at + n, bg);
}

void Row::delete_cells(int at, int n, CellColor bg) {
  stamp_.changed();
  if (at < 0 || at >= cols() || n <= 0) return;
  n = std::min(n, cols() - at);
  split_at(at);
  split_at(at + n);
  drop_marks(at, at + n);
  std::move(cells_.begin() + at + n, cells_.end(), cells_.begin() + at);
  std::fill(cells_.end() - n, cells_.end(), blank_cell(bg));
  for (Mark& m : marks_) {
    if (m.col >= at + n) m.col = static_cast<std::uint16_t>(m.col - n);
  }
  if (at + n < cols()) mark_used(cols() - n);
  mark_blanks(cols(), bg);
}

void Row::resize(int cols) {
  stamp_.changed();
  if (cols < this->cols()) {
    split_at(cols);
    drop_marks(cols, this->cols());
    cells_.resize(static_cast<std::size_t>(cols));
    cells_.shrink_to_fit();
    used_ = static_cast<std::uint16_t>(std::min<int>(used_, cols));
    extent_ = static_cast<std::uint16_t>(std::min<int>(extent_, cols));
  } else {
    // Value-initialised cells are the plain blanks. Filled from a copy of
    // blank_cell instead, GCC 12 rebuilds the packed copy on the stack for
    // every cell and stalls reading it back; a rewrap widens many rows.
    static_assert(Cell{} == blank_cell(CellColor{}));
    cells_.resize(static_cast<std::size_t>(cols));
  }
}

std::size_t Row::memory_bytes() const {
  std::size_t bytes = cells_.capacity() * sizeof(Cell) + marks_.capacity() * sizeof(Mark);
  for (const Mark& m : marks_) bytes += m.chars.capacity() * sizeof(char32_t);
  return bytes;
}

}  // namespace morv_pty
