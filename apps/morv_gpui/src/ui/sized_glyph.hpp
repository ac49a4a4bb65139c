// A glyph as a painter that places every glyph itself draws it: its quad
// relative to the pen, ready to be offset and written into a draw list.
#pragma once

#include <array>
#include <cstdint>

namespace morv_native::ui {

// Four floats that the compiler keeps and adds as one vector register.
using Float4 = float __attribute__((vector_size(16)));

// One glyph at one drawing size: its quad's four corners as vertices
// relative to the pen (the top-left corner of its line), each {x, y, u, v}
// in the order ImGui's text puts them, and its advance. A glyph is drawn by
// adding the pen to each corner.
struct SizedGlyph {
  std::array<Float4, 4> corners{};
  float advance = 0;
  bool visible = false;
  bool coloured = false;  // drawn untinted

  float x0() const { return corners[0][0]; }
  float x1() const { return corners[1][0]; }
};

// The ASCII glyphs of a font at one size.
struct AsciiGlyphs {
  std::array<SizedGlyph, 128> glyphs;
  // The rightmost left edge and the leftmost right edge of the visible
  // ones, from the pen: a pen far enough inside the clip rectangle across
  // has none of them wholly outside it.
  float max_x0 = 0;
  float min_x1 = 0;
};

}  // namespace morv_native::ui
