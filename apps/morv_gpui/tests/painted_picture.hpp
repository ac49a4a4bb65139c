// What a draw list looks like on the screen, without GL: its triangles
// filled as the renderer fills them (the pixels whose centres they cover,
// an edge through a centre owned by one triangle of two), the glyph
// atlas sampled with bilinear filtering as its texture is, and blended
// over the picture into 8-bit channels as the renderer blends.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <vector>

#include "ui/glyph_atlas.hpp"

namespace morv_native::testing {

struct Rgb8 {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb8&) const = default;
};

class PaintedPicture {
 public:
  PaintedPicture(int width, int height, Rgb8 background);

  // Draws `list` at `scale` pixels per point. Commands whose texture is
  // `atlas`'s sample it; the others draw their vertices' colour (ImGui's
  // white pixel).
  void draw(const ImDrawList& list, float scale, const ui::GlyphAtlas& atlas);

  int width() const { return width_; }
  int height() const { return height_; }
  Rgb8 at(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }

 private:
  struct Vertex {
    ImVec2 pos;
    ImVec2 uv;
    ImVec4 colour;
  };
  void triangle(const Vertex (&v)[3], const ImVec4& clip, const ui::GlyphAtlas* atlas);

  int width_;
  int height_;
  std::vector<Rgb8> pixels_;
};

}  // namespace morv_native::testing
