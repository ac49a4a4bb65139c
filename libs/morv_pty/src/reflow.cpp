// The rows of the history and of the screen are walked oldest first and
// their cells laid out again at the new width, one logical line after
// another.
#include "reflow.hpp"

#include <algorithm>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace morv_pty {
namespace {

// Lays cells out in rows of one width.
class Layout {
 public:
  explicit Layout(int cols) : cols_(cols) {}

  void start_line() {
    rows_.emplace_back(cols_, CellColor{});
    x_ = 0;
  }

  // The cell at `col` of `from` with its marks, and its right half when it
  // is double-width. Returns where it went.
  std::pair<int, int> put(const Row& from, int col) {
    const Cell& cell = from[col];
    int width = (cell.ch & kWide) ? 2 : 1;
    if (width > cols_) width = 0;  // a double-width character on a one-column screen
    if (x_ + std::max(width, 1) > cols_) {
      rows_.back().set_wrapped(true);
      rows_.emplace_back(cols_, CellColor{});
      x_ = 0;
    }
    Row& row = rows_.back();
    const std::pair<int, int> at{static_cast<int>(rows_.size()) - 1, x_};
    if (width == 0) {
      row[x_] = blank_cell(cell.rendition.bg());
      ++x_;
      return at;
    }
    row[x_] = Cell{cell.ch & ~kCombined, cell.rendition};
    if (cell.ch & kCombined) {
      for (char32_t m : from.marks(col)) row.add_mark(x_, m);
    }
    if (width == 2) row[x_ + 1] = from[col + 1];
    x_ += width;
    return at;
  }

  // Where the next cell would go: a position past the margin stays on the
  // row, as the wrap the next character makes.
  std::pair<int, int> here() const { return {static_cast<int>(rows_.size()) - 1, x_}; }

  std::vector<Row>& rows() { return rows_; }

 private:
  int cols_;
  int x_ = 0;
  std::vector<Row> rows_;
};

// Lays out one row of a logical line; the cursor, when it is on the row,
// is found where its cell goes.
void lay_out(Layout& layout, const Row& row, int used, const ReflowCursor* cursor,
             std::pair<int, int>& found) {
  std::pair<int, int> last{-1, 0};
  for (int col = 0; col < used; ++col) {
    if (row[col].ch & kContinuation) {
      if (cursor != nullptr && col == cursor->col) found = {last.first, last.second + 1};
      continue;
    }
    last = layout.put(row, col);
    if (cursor != nullptr && col == cursor->col && !cursor->pending_wrap) found = last;
  }
  if (cursor != nullptr && (cursor->pending_wrap || found.first < 0)) found = layout.here();
}

// Rewraps the history's lines in place: a line that did not wrap and fits
// the new width is kept as it is, the others are decoded and laid out anew.
void rewrap_history(Scrollback& history, int cols) {
  std::deque<std::string> out;
  const std::size_t n = history.size();
  std::pair<int, int> unused;
  for (std::size_t i = 0; i < n;) {
    if (!history.wrapped(i) && history.cells(i) <= static_cast<std::size_t>(cols)) {
      out.push_back(history.take(i++));
      continue;
    }
    Layout layout(cols);
    layout.start_line();
    bool wrapped = true;
    while (wrapped && i < n) {
      const int used = static_cast<int>(history.cells(i));
      Row row(std::max(used, 1), CellColor{});
      history.decode(i, row);
      wrapped = row.wrapped();
      lay_out(layout, row, used, nullptr, unused);
      ++i;
    }
    for (const Row& row : layout.rows()) out.push_back(history.encoded(row));
  }
  history.assign(std::move(out));
}

}  // namespace

void reflow(Grid& grid, Scrollback& history, int cols, ReflowCursor& cursor) {
  const int old_cols = grid.cols();
  const int height = grid.rows();
  // A saved cursor may lie off a screen that shrank since it was saved.
  cursor.row = std::clamp(cursor.row, 0, height - 1);
  cursor.col = std::clamp(cursor.col, 0, old_cols - 1);
  // The lines of the history that go on into the screen are laid out with
  // it; the rest of the history on its own.
  std::vector<Row> rows;
  while (history.size() > 0 && history.wrapped(history.size() - 1)) {
    Row line(old_cols, CellColor{});
    history.pop(line);
    rows.push_back(std::move(line));
  }
  std::reverse(rows.begin(), rows.end());
  rewrap_history(history, cols);
  const int cursor_at = static_cast<int>(rows.size()) + cursor.row;
  for (Row& r : grid.take_rows()) rows.push_back(std::move(r));

  Layout layout(cols);
  std::pair<int, int> new_cursor{-1, 0};
  bool line_open = false;
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    const Row& row = rows[static_cast<std::size_t>(i)];
    if (!line_open) layout.start_line();
    // The cursor's row keeps the cells up to the cursor.
    int used = row.used();
    const bool has_cursor = i == cursor_at;
    if (has_cursor) used = std::max(used, cursor.pending_wrap ? row.cols() : cursor.col + 1);
    lay_out(layout, row, used, has_cursor ? &cursor : nullptr, new_cursor);
    line_open = row.wrapped();
  }

  // The screen shows the last rows of all: rows above them go to the
  // history, and a screen left short takes rows back from it, then blank
  // ones below.
  std::vector<Row>& out = layout.rows();
  const int start = std::max(0, static_cast<int>(out.size()) - height);
  for (int i = 0; i < start; ++i) history.push(out[static_cast<std::size_t>(i)]);
  std::vector<Row> screen;
  screen.reserve(static_cast<std::size_t>(height));
  int from_history = 0;
  for (int missing = height - static_cast<int>(out.size()) + start; from_history < missing;
       ++from_history) {
    Row line(cols, CellColor{});
    if (!history.pop(line)) break;
    screen.push_back(std::move(line));
  }
  std::reverse(screen.begin(), screen.end());
  screen.insert(screen.end(), std::make_move_iterator(out.begin() + start),
                std::make_move_iterator(out.end()));
  while (static_cast<int>(screen.size()) < height) screen.emplace_back(cols, CellColor{});
  grid.replace_rows(std::move(screen), cols);

  int row = new_cursor.first - start + from_history;
  int col = new_cursor.second;
  cursor.pending_wrap = false;
  if (col >= cols) {
    // Past the margin: at the last column with the wrap pending.
    col = cols - 1;
    cursor.pending_wrap = true;
  }
  if (row < 0) {
    row = 0;
    col = 0;
    cursor.pending_wrap = false;
  }
  cursor.row = std::min(row, height - 1);
  cursor.col = col;
}

}  // namespace morv_pty
