// The old lines (the scrollback's, then the screen's rows) are visited in
// order. A line is kept as it is when its text fills the new width exactly
// or, not wrapping, fits it; a longer one is split into rows of the new
// width; a shorter one that wraps is joined with as much of the next lines
// as fits, and a line taken in only in part keeps the rest for its turn.
// Scrollback lines that are kept are never decoded. The count of lines a
// taller screen may take back is carried through each split and join as
// tmux carries it.
#include "reflow.hpp"

#include <algorithm>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace morv_pty {
namespace {

int char_width(const Cell& cell) { return (cell.ch & kWide) ? 2 : 1; }

// copy_char for a double-width character or one with combining characters.
[[gnu::noinline]] void copy_rare_char(const Row& from, int col, Row& to, int x) {
  const Cell& cell = from[col];
  if (char_width(cell) > to.cols()) {  // a double-width character on a one-column screen
    to[x] = blank_cell(cell.rendition.bg());
    return;
  }
  to[x] = Cell{cell.ch & ~kCombined, cell.rendition};
  if (cell.ch & kCombined) {
    for (char32_t m : from.marks(col)) to.add_mark(x, m);
  }
  if (char_width(cell) == 2) to[x + 1] = from[col + 1];
}

// Copies the character at `col` of `from`, both halves of a double-width
// one, with its combining characters, to `x` of `to`. Inline: a resize
// copies every cell of the lines it rewraps, nearly all of them plain.
inline void copy_char(const Row& from, int col, Row& to, int x) {
  const Cell& cell = from[col];
  if (cell.ch & (kWide | kCombined)) {
    copy_rare_char(from, col, to, x);
  } else {
    to[x] = cell;
  }
}

// Where the cursor is in the text: the line it is on, counted in lines
// that end (not in rows), and its offset in that line's text, or the end.
struct TextPosition {
  std::size_t line = 0;
  int offset = 0;
  bool at_end = false;
};

struct LineInfo {
  int used = 0;
  bool wrapped = false;
};

class Rewrap {
 public:
  Rewrap(std::deque<std::string> history, std::vector<Row> screen, int cols)
      : history_(std::move(history)), screen_(std::move(screen)), cols_(cols) {}

  TextPosition position_of(int row, int col, bool past) {
    TextPosition at;
    const std::size_t y = history_.size() + static_cast<std::size_t>(row);
    // Only the lines that go on into the cursor's are measured: the rest
    // of a long scrollback is only counted.
    std::size_t start = y;
    while (start > 0 && wrapped(start - 1)) --start;
    for (std::size_t i = 0; i < start; ++i) {
      if (!wrapped(i)) ++at.line;
    }
    for (std::size_t i = start; i < y; ++i) at.offset += used(i);
    if (past || col >= used(y)) {
      at.at_end = true;
    } else {
      at.offset += col;
    }
    return at;
  }

  // Rewraps every line; `scrolled` is the count of lines a taller screen
  // may take back, carried through.
  void run(std::size_t& scrolled) {
    const std::size_t n = size();
    for (std::size_t y = 0; y < n; ++y) {
      const int width = used(y) - offset(y);
      if (width == cols_) {
        keep(y);
      } else if (width > cols_) {
        y += split(y, scrolled);
      } else if (wrapped(y)) {
        Row target(cols_, CellColor{});
        start_target(y, target);
        y += join(y, width, std::move(target), scrolled);
      } else {
        keep(y);
      }
    }
  }

  // The rewrapped lines, padded with blank rows to at least `height`.
  std::size_t finish(int height) {
    while (lines() < static_cast<std::size_t>(height)) add(size(), Row(cols_, {}));
    return lines();
  }

  // The row and column of `at` in the rewrapped lines, counted from the
  // first; the column may be the new width (past the last column).
  std::pair<std::size_t, int> find(const TextPosition& at) const {
    std::size_t y = 0;
    for (std::size_t line = 0; y + 1 < info_.size(); ++y) {
      if (line == at.line) break;
      if (!info_[y].wrapped) ++line;
    }
    int x = at.offset;
    if (at.at_end) {
      while (info_[y].wrapped && y + 1 < info_.size()) ++y;
      x = info_[y].used;
    } else {
      while (info_[y].wrapped && y + 1 < info_.size() && x >= info_[y].used) {
        x -= info_[y].used;
        ++y;
      }
    }
    return {y, x};
  }

  // The last `height` rewrapped lines as rows; the rest stay as lines of
  // the scrollback.
  std::vector<Row> screen_rows(int height) {
    const std::size_t want = static_cast<std::size_t>(height);
    std::vector<Row> rows;
    rows.reserve(want);
    if (out_rows_.size() > want) {
      const std::size_t extra = out_rows_.size() - want;
      for (std::size_t i = 0; i < extra; ++i) {
        Scrollback::encode(out_rows_[i], scratch_);
        out_text_.push_back(scratch_);
      }
      out_rows_.erase(out_rows_.begin(), out_rows_.begin() + static_cast<std::ptrdiff_t>(extra));
    }
    for (std::size_t i = out_text_.size() - (want - out_rows_.size()); i < out_text_.size(); ++i) {
      Row r(cols_, CellColor{});
      Scrollback::decode(out_text_[i], r);
      rows.push_back(std::move(r));
    }
    out_text_.resize(out_text_.size() - (want - out_rows_.size()));
    for (Row& r : out_rows_) rows.push_back(std::move(r));
    return rows;
  }

  std::deque<std::string> take_history() { return std::move(out_text_); }

 private:
  std::size_t size() const { return history_.size() + screen_.size(); }
  bool in_history(std::size_t i) const { return i < history_.size(); }
  std::size_t lines() const { return info_.size(); }

  const Scrollback::Measure& measured(std::size_t i) {
    if (measured_index_ != i) {
      measure_ = Scrollback::measure(history_[i]);
      measured_index_ = i;
    }
    return measure_;
  }
  int used(std::size_t i) {
    return in_history(i) ? measured(i).used : screen_[i - history_.size()].used();
  }
  bool wrapped(std::size_t i) {
    if (!in_history(i)) return screen_[i - history_.size()].wrapped();
    return Scrollback::wraps(history_[i]);
  }
  // Cells of line `i` already taken into the line before.
  int offset(std::size_t i) const { return i == partial_index_ ? partial_offset_ : 0; }

  // Line `i` as a row: the screen's own, or the scrollback's decoded.
  const Row& row(std::size_t i) {
    if (!in_history(i)) return screen_[i - history_.size()];
    if (decoded_index_ != i) {
      decoded_ = Row(std::max(measured(i).cells, 1), CellColor{});
      Scrollback::decode(history_[i], decoded_);
      decoded_index_ = i;
    }
    return decoded_;
  }

  void add(std::size_t origin, Row r) {
    info_.push_back({r.used(), r.wrapped()});
    if (in_history(origin)) {
      Scrollback::encode(r, scratch_);
      out_text_.push_back(scratch_);
    } else {
      out_rows_.push_back(std::move(r));
    }
  }

  // Line `y` as the start of a new row: the whole of it, the colours after
  // its text included, or what a join left of it.
  void start_target(std::size_t y, Row& target) {
    const Row& from = row(y);
    const int skip = offset(y);
    if (skip == 0) {
      target = from;
      target.resize(cols_);
      return;
    }
    for (int col = skip; col < from.used(); ++col) {
      if (from[col].ch & kContinuation) continue;
      copy_char(from, col, target, col - skip);
    }
    target.mark_used(from.used() - skip);
    target.set_wrapped(from.wrapped());
  }

  void keep(std::size_t y) {
    if (in_history(y) && offset(y) == 0) {
      info_.push_back({measured(y).used, wrapped(y)});
      out_text_.push_back(std::move(history_[y]));
      return;
    }
    Row target(cols_, CellColor{});
    start_target(y, target);
    add(y, std::move(target));
  }

  // Splits line `y`, longer than the new width, into rows; a line that
  // wrapped then takes in the next. Returns the lines taken in whole.
  std::size_t split(std::size_t y, std::size_t& scrolled) {
    const Row& from = row(y);
    const int first = offset(y);
    const bool wrapped = from.wrapped();
    std::vector<Row> pieces;
    pieces.emplace_back(cols_, CellColor{});
    int x = 0;
    for (int col = first; col < from.used(); ++col) {
      if (from[col].ch & kContinuation) continue;
      const int w = std::min(char_width(from[col]), cols_);
      if (x + w > cols_) {
        pieces.back().mark_used(x);
        pieces.back().set_wrapped(true);
        pieces.emplace_back(cols_, CellColor{});
        x = 0;
      }
      copy_char(from, col, pieces.back(), x);
      x += w;
    }
    pieces.back().mark_used(x);
    pieces.back().set_wrapped(wrapped);
    if (y <= scrolled) scrolled += pieces.size() - 1;
    Row last = std::move(pieces.back());
    pieces.pop_back();
    for (Row& piece : pieces) add(y, std::move(piece));
    if (x < cols_ && wrapped) return join(y, x, std::move(last), scrolled);
    add(y, std::move(last));
    return 0;
  }

  // Fills `target` (line `y`, or its last piece, `width` cells of text)
  // from the lines after `y`, and adds it. Returns the lines taken in whole.
  std::size_t join(std::size_t y, int width, Row target, std::size_t& scrolled) {
    const std::size_t to = lines();
    const std::size_t n = size();
    std::size_t taken = 0;
    bool wrapped = true;
    std::size_t from = n;  // the last line cells came from
    int copied = 0;        // its cells taken
    for (;;) {
      const std::size_t line = y + 1 + taken;
      if (line == n) break;
      if (!this->wrapped(line)) wrapped = false;
      const int line_used = used(line);
      if (line_used == 0) {
        if (!wrapped) break;
        ++taken;
        continue;
      }
      const Row& source = row(line);
      int got = 0;
      while (got < line_used) {
        const int w = std::min(char_width(source[got]), cols_);
        if (width + w > cols_) break;
        copy_char(source, got, target, width);
        width += w;
        got += char_width(source[got]);
      }
      if (got == 0) break;  // not even its first character fits
      from = line;
      copied = got;
      ++taken;
      if (!wrapped || copied != line_used || width == cols_) break;
    }
    if (taken == 0) {
      add(y, std::move(target));
      return 0;
    }
    target.mark_used(width);
    // A line taken in part keeps the rest for the next row. A join that
    // ends short of a line that did not wrap ends the row's line there,
    // even when that line's first character only did not fit (tmux 3.3a
    // does so, and programs redraw against it).
    if (from < n && copied < used(from)) {
      partial_index_ = from;
      partial_offset_ = copied;
      --taken;
    } else if (!wrapped) {
      target.set_wrapped(false);
    }
    add(y, std::move(target));
    if (scrolled > to + taken) {
      scrolled -= taken;
    } else if (scrolled > to) {
      scrolled = to;
    }
    return taken;
  }

  std::deque<std::string> history_;
  std::vector<Row> screen_;
  const int cols_;

  std::size_t measured_index_ = static_cast<std::size_t>(-1);
  Scrollback::Measure measure_;
  std::size_t decoded_index_ = static_cast<std::size_t>(-1);
  Row decoded_;
  std::size_t partial_index_ = static_cast<std::size_t>(-1);
  int partial_offset_ = 0;

  // The rewrapped lines: those that began in the scrollback as its lines,
  // the rest as rows, all of them described in `info_`.
  std::deque<std::string> out_text_;
  std::vector<Row> out_rows_;
  std::vector<LineInfo> info_;
  std::string scratch_;
};

}  // namespace

void reflow(Grid& grid, Scrollback& history, int cols, ReflowCursor& cursor) {
  const int height = grid.rows();
  // A saved cursor may lie off a screen that shrank since it was saved.
  const int cursor_row = std::clamp(cursor.row, 0, height - 1);
  const int cursor_col = std::clamp(cursor.col, 0, grid.cols() - 1);
  std::size_t scrolled = history.scrolled();
  Rewrap rewrap(history.take_all(), grid.take_rows(), cols);
  const TextPosition at = rewrap.position_of(cursor_row, cursor_col, cursor.pending_wrap);
  rewrap.run(scrolled);
  const std::size_t total = rewrap.finish(height);
  const std::size_t kept = total - static_cast<std::size_t>(height);
  const auto [y, x] = rewrap.find(at);
  grid.replace_rows(rewrap.screen_rows(height), cols);
  history.assign(rewrap.take_history(), std::min(scrolled, kept));

  cursor = ReflowCursor{};
  if (y >= kept) {
    cursor.row = static_cast<int>(y - kept);
    cursor.col = x;
    if (x >= cols) {
      // Past the margin: at the last column with the wrap pending.
      cursor.col = cols - 1;
      cursor.pending_wrap = true;
    }
  }
}

}  // namespace morv_pty
