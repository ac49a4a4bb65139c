// One cell of the screen grid in 12 bytes: the code point and the cell's
// own marks share a word, its rendition takes the other two. Combining
// characters are kept out of line by the row (see row.hpp).
#pragma once

#include <cstdint>

#include "morv_pty/terminal_snapshot.hpp"

namespace morv_pty {

constexpr CellColor indexed_color(std::uint32_t index) {
  return IndexedColor{static_cast<std::uint8_t>(index)};
}
constexpr CellColor rgb_color(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return RgbColor{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                  static_cast<std::uint8_t>(b)};
}

// The code point takes bits 0..20 of `ch` (0 for a cell nothing was written
// to); the marks take the bits above.
inline constexpr std::uint32_t kCodePointMask = 0x1FFFFF;
inline constexpr std::uint32_t kWide = 1u << 28;          // left half of a double-width character
inline constexpr std::uint32_t kContinuation = 1u << 29;  // right half; no text of its own
inline constexpr std::uint32_t kCombined = 1u << 30;  // the row holds combining characters for it

struct Cell {
  std::uint32_t ch = 0;
  Rendition rendition;

  std::uint32_t code_point() const { return ch & kCodePointMask; }
  bool operator==(const Cell&) const = default;
};
static_assert(sizeof(Cell) == 12);

// An erased cell keeps only the background colour of the pen.
constexpr Cell blank_cell(CellColor bg) { return Cell{0, Rendition({}, bg)}; }

// Nothing written and nothing coloured: what a line may drop at its end.
constexpr bool is_blank(const Cell& c) { return c.ch == 0 && c.rendition == Rendition{}; }

}  // namespace morv_pty
