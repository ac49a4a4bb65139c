// Ring arithmetic and the row moves of scrolling and resizing.
#include "grid.hpp"

#include <algorithm>
#include <utility>

#include "scrollback.hpp"

namespace morv_pty {

Grid::Grid(int rows, int cols) : cols_(cols) {
  rows_.reserve(static_cast<std::size_t>(rows));
  for (int y = 0; y < rows; ++y) rows_.emplace_back(cols, CellColor{});
}

void Grid::scroll_up(int top, int bottom, int n, CellColor bg, Scrollback* history) {
  if (top < 0 || bottom >= rows() || top > bottom || n <= 0) return;
  n = std::min(n, bottom - top + 1);
  if (top == 0 && bottom == rows() - 1) {
    for (int k = 0; k < n; ++k) {
      Row& leaving = row(0);
      if (history != nullptr) history->push(leaving);
      leaving.clear(bg);
      start_ = index(1);
    }
    return;
  }
  for (int k = 0; k < n; ++k) {
    if (history != nullptr) history->push(row(top + k));
  }
  for (int y = top; y + n <= bottom; ++y) std::swap(row(y), row(y + n));
  for (int y = bottom - n + 1; y <= bottom; ++y) row(y).clear(bg);
}

void Grid::scroll_down(int top, int bottom, int n, CellColor bg) {
  if (top < 0 || bottom >= rows() || top > bottom || n <= 0) return;
  n = std::min(n, bottom - top + 1);
  for (int y = bottom; y - n >= top; --y) std::swap(row(y), row(y - n));
  for (int y = top; y < top + n; ++y) row(y).clear(bg);
}

void Grid::clear(CellColor bg) {
  for (Row& r : rows_) r.clear(bg);
}

void Grid::set_cols(int cols) {
  if (cols == cols_) return;
  for (Row& r : rows_) r.resize(cols);
  cols_ = cols;
}

void Grid::normalise() {
  std::rotate(rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(start_), rows_.end());
  start_ = 0;
}

void Grid::drop_bottom(int n) {
  normalise();
  n = std::clamp(n, 0, rows() - 1);
  rows_.erase(rows_.end() - n, rows_.end());
}

void Grid::drop_top(int n, Scrollback* history) {
  normalise();
  n = std::clamp(n, 0, rows() - 1);
  if (history != nullptr) {
    for (int y = 0; y < n; ++y) history->push(rows_[static_cast<std::size_t>(y)]);
  }
  rows_.erase(rows_.begin(), rows_.begin() + n);
}

int Grid::grow(int n, Scrollback* history) {
  normalise();
  std::vector<Row> pulled;
  while (history != nullptr && static_cast<int>(pulled.size()) < n) {
    Row r(cols_, CellColor{});
    if (!history->pop(r)) break;
    pulled.push_back(std::move(r));
  }
  const int from_history = static_cast<int>(pulled.size());
  std::reverse(pulled.begin(), pulled.end());
  rows_.insert(rows_.begin(), std::make_move_iterator(pulled.begin()),
               std::make_move_iterator(pulled.end()));
  for (int k = from_history; k < n; ++k) rows_.emplace_back(cols_, CellColor{});
  return from_history;
}

std::vector<Row> Grid::take_rows() {
  normalise();
  return std::move(rows_);
}

void Grid::replace_rows(std::vector<Row> rows, int cols) {
  rows_ = std::move(rows);
  start_ = 0;
  cols_ = cols;
}

std::size_t Grid::memory_bytes() const {
  std::size_t bytes = rows_.capacity() * sizeof(Row);
  for (const Row& r : rows_) bytes += r.memory_bytes();
  return bytes;
}

}  // namespace morv_pty
