#include "screen_diff.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace morv_pty {
namespace {

constexpr int kMostRowsReported = 4;

}  // namespace

StyledLine snapshot_line(const TerminalSnapshot& s, std::uint16_t row) {
  StyledLine out;
  for (std::uint16_t col = 0; col < s.cols; ++col) {
    const TerminalCell& cell = s.at(row, col);
    if (cell.wide_continuation) continue;
    const CellStyle style{.fg = cell.rendition.fg(),
                          .bg = cell.rendition.bg(),
                          .bold = cell.rendition.has(Rendition::kBold),
                          .dim = cell.rendition.has(Rendition::kDim),
                          .italic = cell.rendition.has(Rendition::kItalic),
                          .underline = cell.rendition.has(Rendition::kUnderline),
                          .inverse = cell.rendition.has(Rendition::kInverse),
                          .conceal = cell.rendition.has(Rendition::kConceal),
                          .strikethrough = cell.rendition.has(Rendition::kStrikethrough)};
    if (cell.contents.empty()) {
      out.push_back(StyledChar{" ", style, col});
      continue;
    }
    for (char c : s.text(cell)) {
      if ((static_cast<unsigned char>(c) & 0xc0) == 0x80 && !out.empty()) {
        out.back().text += c;
      } else {
        out.push_back(StyledChar{std::string(1, c), style, col});
      }
    }
  }
  return out;
}

std::string plain_text(const StyledLine& line) {
  std::string out;
  for (const StyledChar& c : line) out += c.text;
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string diff_screens(const TmuxScreen& want, const TerminalSnapshot& got, bool alternate,
                         DiffOptions options) {
  std::string out;
  int reported = 0;
  for (std::uint16_t row = 0; row < got.rows && row < want.lines.size(); ++row) {
    const StyledLine& w = want.lines[row];
    const StyledLine g = snapshot_line(got, row);
    std::string problem;
    for (std::size_t i = 0; i < std::max(w.size(), g.size()) && problem.empty(); ++i) {
      if (i >= g.size()) {
        problem = "text";
      } else if (i >= w.size()) {
        if (g[i].text != " ") problem = "text";
      } else if (g[i].text != w[i].text) {
        problem = "text";
      } else if (g[i].style != w[i].style &&
                 !(options.skip_last_column_style && g[i].col == got.cols - 1)) {
        problem = fmt::format("style of code point {} '{}': tmux {}, model {}", i, w[i].text,
                              describe(w[i].style), describe(g[i].style));
      }
    }
    if (problem.empty()) continue;
    if (++reported > kMostRowsReported) {
      out += "  ...\n";
      break;
    }
    out += fmt::format("  row {}: {}\n    tmux:  \"{}\"\n    model: \"{}\"\n", row, problem,
                       plain_text(w), plain_text(g));
  }
  const int want_col = std::min<int>(want.cursor_x, got.cols - 1);
  if (got.cursor_row != want.cursor_y || got.cursor_col != want_col) {
    out += fmt::format("  cursor: tmux {},{} model {},{} (row,col)\n", want.cursor_y, want_col,
                       got.cursor_row, got.cursor_col);
  }
  if (got.hide_cursor == want.cursor_visible) {
    out +=
        fmt::format("  cursor visible: tmux {} model {}\n", want.cursor_visible, !got.hide_cursor);
  }
  if (got.app_cursor != want.app_cursor) {
    out += fmt::format("  application cursor keys: tmux {} model {}\n", want.app_cursor,
                       got.app_cursor);
  }
  if (alternate != want.alternate) {
    out += fmt::format("  alternate screen: tmux {} model {}\n", want.alternate, alternate);
  }
  return out;
}

}  // namespace morv_pty
