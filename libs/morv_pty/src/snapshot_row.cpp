#include "snapshot_row.hpp"

#include <array>
#include <cstdint>

#include "cell.hpp"
#include "utf8_decoder.hpp"

namespace morv_pty {

namespace {

// Cells whose text is more than one ASCII character, or none of their own.
constexpr std::uint32_t kNotAscii = (kCodePointMask & ~0x7Fu) | kWide | kContinuation | kCombined;

// The text of each ASCII character (none for 0), copied into a cell as one
// block.
const std::array<CellText, 128> kAsciiTexts = [] {
  std::array<CellText, 128> texts{};
  for (char32_t c = 1; c < 128; ++c) texts[c].append(c);
  return texts;
}();

// The cell's text no longer fits in it: the whole cluster goes to the
// snapshot's long texts, from the mark that did not fit on. (Out of line:
// long clusters are rare.)
[[gnu::noinline]] void spill(const Row& row, int col, std::size_t next_mark, CellText& text,
                             std::string& long_texts) {
  const std::size_t offset = long_texts.size();
  long_texts.append(text.view());
  const std::u32string_view marks = row.marks(col);
  for (std::size_t i = next_mark; i < marks.size(); ++i) append_utf8(long_texts, marks[i]);
  text = CellText::long_text(std::string_view(long_texts).substr(offset),
                             static_cast<std::uint32_t>(offset));
}

}  // namespace

void snapshot_row(const Row& row, TerminalCell* out, std::string& long_texts) {
  const Cell* in = row.data();
  const int cols = row.cols();
  std::uint32_t kinds = 0;
  for (int x = 0; x < cols; ++x) kinds |= in[x].ch;
  if ((kinds & kNotAscii) == 0) {
    // A row of ASCII characters and blanks, the most common kind: each cell
    // is written whole with no test on the way.
    // Field by field: a whole cell built first would be read back from
    // the stack in pieces other than those it was written in, which stalls.
    for (int x = 0; x < cols; ++x) {
      out[x].contents = kAsciiTexts[in[x].ch & 0x7F];
      out[x].rendition = in[x].rendition;
      out[x].wide_continuation = false;
    }
    return;
  }
  for (int x = 0; x < cols; ++x) {
    const Cell& c = in[x];
    TerminalCell& cell = out[x];
    cell.rendition = c.rendition;
    cell.wide_continuation = false;
    const std::uint32_t ch = c.ch;
    const std::uint32_t text = ch & (kCodePointMask | kContinuation | kCombined);
    cell.contents = kAsciiTexts[text < 0x80 ? text : 0];
    if (text < 0x80) continue;
    if (ch & kContinuation) {
      cell.wide_continuation = true;
      continue;
    }
    cell.contents.append(c.code_point());
    if (ch & kCombined) {
      const std::u32string_view marks = row.marks(x);
      for (std::size_t i = 0; i < marks.size(); ++i) {
        if (!cell.contents.append(marks[i])) {
          spill(row, x, i, cell.contents, long_texts);
          break;
        }
      }
    }
  }
}

}  // namespace morv_pty
