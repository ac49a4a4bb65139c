// Box-drawing characters and block elements drawn to fill their cell
// exactly. A face's own glyphs for them are a little narrower or wider than
// a cell that is a fraction of a pixel wide, and shorter than a cell whose
// rows are taller than the face's line, so side by side they leave faint
// gaps or doubled pixels at cell boundaries. Drawn here for the cell's own
// pixels, every line reaches the cell's edges at the same place in every
// cell, and a row or column of them is one unbroken line.
#pragma once

#include <cstdint>
#include <span>

namespace morv_native::ui {

// Box drawing (U+2500 to U+257F) and block elements (U+2580 to U+259F).
constexpr bool drawn_to_cell(std::uint32_t c) { return c >= 0x2500 && c <= 0x259F; }

// The thickness of a light line, in pixels, for a face `em_pixels` high:
// about the stroke of a monospace face's own light line. A heavy line is
// twice that; a double line two light ones with a light one's gap between.
int light_line_pixels(float em_pixels);

// The coverage (0 to 255) of `c` (see `drawn_to_cell`) over a cell of
// `width` x `height` pixels, row by row, into `coverage`, which holds
// exactly that many bytes, all 0.
void draw_to_cell(std::uint32_t c, int width, int height, int light,
                  std::span<std::uint8_t> coverage);

}  // namespace morv_native::ui
