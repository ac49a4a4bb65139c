#include "snapshot_row.hpp"

#include <array>
#include <cstdint>

#include "cell.hpp"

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

}  // namespace

void snapshot_row(const Row& row, TerminalCell* out) {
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
      for (char32_t m : row.marks(x)) {
        if (!cell.contents.append(m)) break;
      }
    }
  }
}

}  // namespace morv_pty
