// One cell of the screen grid in 12 bytes: the code point and the rendition
// flags share a word, the two colours are packed into one word each.
// Combining characters are kept out of line by the row (see row.hpp).
#pragma once

#include <cstdint>

#include "morv_pty/terminal_snapshot.hpp"

namespace morv_pty {

// Colour words: the packed form of `CellColor` (the tag in bits 24..25, the
// palette index or the 24-bit colour below it). Zero is the terminal's
// default colour.
inline constexpr std::uint32_t kColorDefault = 0;
inline constexpr std::uint32_t kColorIndexedTag = CellColor::kIndexedTag;
inline constexpr std::uint32_t kColorRgbTag = CellColor::kRgbTag;
inline constexpr std::uint32_t kColorTagMask = CellColor::kTagMask;

constexpr std::uint32_t indexed_color(std::uint32_t index) {
  return CellColor(IndexedColor{static_cast<std::uint8_t>(index)}).packed();
}
constexpr std::uint32_t rgb_color(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return CellColor(RgbColor{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                            static_cast<std::uint8_t>(b)})
      .packed();
}

// The code point takes bits 0..20 of `ch` (0 for a cell nothing was written
// to); the flags take the bits above.
inline constexpr std::uint32_t kCodePointMask = 0x1FFFFF;
inline constexpr std::uint32_t kBold = 1u << 21;
inline constexpr std::uint32_t kItalic = 1u << 22;
inline constexpr std::uint32_t kUnderline = 1u << 23;
inline constexpr std::uint32_t kInverse = 1u << 24;
inline constexpr std::uint32_t kFaint = 1u << 25;
inline constexpr std::uint32_t kConceal = 1u << 26;
inline constexpr std::uint32_t kStrike = 1u << 27;
// The rendition flags are contiguous, so that they fit one byte shifted down.
inline constexpr int kAttrShift = 21;
inline constexpr std::uint32_t kAttrMask =
    kBold | kItalic | kUnderline | kInverse | kFaint | kConceal | kStrike;
static_assert(kAttrMask >> kAttrShift == 0x7F);
inline constexpr std::uint32_t kWide = 1u << 28;          // left half of a double-width character
inline constexpr std::uint32_t kContinuation = 1u << 29;  // right half; no text of its own
inline constexpr std::uint32_t kCombined = 1u << 30;  // the row holds combining characters for it

struct Cell {
  std::uint32_t ch = 0;
  std::uint32_t fg = kColorDefault;
  std::uint32_t bg = kColorDefault;

  std::uint32_t code_point() const { return ch & kCodePointMask; }
  bool operator==(const Cell&) const = default;
};

// The rendition new cells are written with.
struct Pen {
  std::uint32_t attrs = 0;  // flags of kAttrMask
  std::uint32_t fg = kColorDefault;
  std::uint32_t bg = kColorDefault;
  bool operator==(const Pen&) const = default;
};

// An erased cell keeps only the background colour of the pen.
constexpr Cell blank_cell(std::uint32_t bg) { return Cell{0, kColorDefault, bg}; }

// Nothing written and nothing coloured: what a line may drop at its end.
constexpr bool is_blank(const Cell& c) {
  return c.ch == 0 && c.fg == kColorDefault && c.bg == kColorDefault;
}

}  // namespace morv_pty
