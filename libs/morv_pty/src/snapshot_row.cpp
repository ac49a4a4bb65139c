#include "snapshot_row.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "cell.hpp"

namespace morv_pty {

namespace {

// Cells whose text is more than one ASCII character, or none of their own.
constexpr std::uint32_t kNotAscii = (kCodePointMask & ~0x7Fu) | kWide | kContinuation | kCombined;

// The flag bytes of a snapshot cell (bold, dim, italic, underline, inverse,
// wide continuation, conceal, strikethrough) as one word, for each of the
// 128 combinations of a cell's rendition flags.
static_assert(std::is_standard_layout_v<TerminalCell> && sizeof(TerminalCell) == 32);
static_assert(offsetof(TerminalCell, bold) == 24 && offsetof(TerminalCell, dim) == 25 &&
              offsetof(TerminalCell, italic) == 26 && offsetof(TerminalCell, underline) == 27 &&
              offsetof(TerminalCell, inverse) == 28 &&
              offsetof(TerminalCell, wide_continuation) == 29 &&
              offsetof(TerminalCell, conceal) == 30 && offsetof(TerminalCell, strikethrough) == 31);
constexpr std::array<std::uint64_t, 128> flag_words() {
  // The byte of each flag, in the order of the cell's flag bits.
  constexpr std::pair<std::uint32_t, int> kBytes[] = {{kBold, 0},    {kItalic, 2}, {kUnderline, 3},
                                                      {kInverse, 4}, {kFaint, 1},  {kConceal, 6},
                                                      {kStrike, 7}};
  std::array<std::uint64_t, 128> words{};
  for (std::uint32_t i = 0; i < 128; ++i) {
    for (const auto& [flag, byte] : kBytes) {
      if ((i << kAttrShift) & flag) words[i] |= std::uint64_t{1} << (8 * byte);
    }
  }
  return words;
}
constexpr std::array<std::uint64_t, 128> kFlagWords = flag_words();

// Both colours lie side by side in both kinds of cell.
static_assert(offsetof(Cell, bg) == offsetof(Cell, fg) + 4 &&
              offsetof(TerminalCell, bg) == offsetof(TerminalCell, fg) + 4 &&
              sizeof(CellColor) == 4 && std::is_trivially_copyable_v<CellColor>);

// Writes the colours and flags of `c` over the last 16 bytes of `cell`, as
// one block (the wide continuation flag cleared).
void write_rendition(const Cell& c, TerminalCell& cell) {
  using Block = std::uint64_t __attribute__((vector_size(16)));
  static_assert(offsetof(TerminalCell, bold) == offsetof(TerminalCell, fg) + 8 &&
                sizeof(TerminalCell) == offsetof(TerminalCell, fg) + sizeof(Block));
  std::uint64_t colours = 0;
  std::memcpy(&colours, &c.fg, sizeof colours);
  const Block block = {colours, kFlagWords[(c.ch >> kAttrShift) & 0x7F]};
  std::memcpy(reinterpret_cast<unsigned char*>(&cell) + offsetof(TerminalCell, fg), &block,
              sizeof block);
}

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
    for (int x = 0; x < cols; ++x) {
      out[x].contents = kAsciiTexts[in[x].ch & 0x7F];
      write_rendition(in[x], out[x]);
    }
    return;
  }
  for (int x = 0; x < cols; ++x) {
    const Cell& c = in[x];
    TerminalCell& cell = out[x];
    write_rendition(c, cell);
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
