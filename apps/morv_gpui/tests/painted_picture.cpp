#include "painted_picture.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace morv_native::testing {

namespace {

float edge(ImVec2 a, ImVec2 b, ImVec2 p) {
  return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

// Whether a pixel centre exactly on the edge from `a` to `b` (of a
// triangle turning the way ImGui's quads do) is drawn: on a top or a left
// edge, as GL's rule has it, so that of two triangles sharing an edge
// exactly one draws it.
bool owns(ImVec2 a, ImVec2 b) { return b.y < a.y || (b.y == a.y && b.x > a.x); }

// The atlas's RGBA at (u, v), the four texels nearest mixed as GL_LINEAR
// mixes them.
ImVec4 sample(const ui::GlyphAtlas& atlas, ImVec2 uv) {
  const float tx = uv.x * static_cast<float>(atlas.width()) - 0.5f;
  const float ty = uv.y * static_cast<float>(atlas.height()) - 0.5f;
  const int x0 = static_cast<int>(std::floor(tx)), y0 = static_cast<int>(std::floor(ty));
  const float fx = tx - static_cast<float>(x0), fy = ty - static_cast<float>(y0);
  const auto texel = [&](int x, int y) {
    const std::uint8_t* p =
        atlas.pixel(std::clamp(x, 0, atlas.width() - 1), std::clamp(y, 0, atlas.height() - 1));
    return std::array<float, 4>{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
  };
  const auto a = texel(x0, y0), b = texel(x0 + 1, y0), c = texel(x0, y0 + 1),
             d = texel(x0 + 1, y0 + 1);
  std::array<float, 4> out{};
  for (int k = 0; k < 4; ++k) {
    out[k] = (a[k] * (1 - fx) + b[k] * fx) * (1 - fy) + (c[k] * (1 - fx) + d[k] * fx) * fy;
  }
  return ImVec4(out[0], out[1], out[2], out[3]);
}

std::uint8_t channel(float value) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

PaintedPicture::PaintedPicture(int width, int height, Rgb8 background)
    : width_(width),
      height_(height),
      pixels_(static_cast<std::size_t>(width) * height, background) {}

void PaintedPicture::draw(const ImDrawList& list, float scale, const ui::GlyphAtlas& atlas) {
  for (const ImDrawCmd& cmd : list.CmdBuffer) {
    if (cmd.UserCallback != nullptr) continue;
    const ImVec4 clip(cmd.ClipRect.x * scale, cmd.ClipRect.y * scale, cmd.ClipRect.z * scale,
                      cmd.ClipRect.w * scale);
    const ui::GlyphAtlas* texture = cmd.TextureId == atlas.texture() ? &atlas : nullptr;
    for (unsigned int i = 0; i + 2 < cmd.ElemCount; i += 3) {
      Vertex v[3];
      for (int k = 0; k < 3; ++k) {
        const ImDrawVert& d = list.VtxBuffer[static_cast<int>(
            cmd.VtxOffset + list.IdxBuffer[static_cast<int>(cmd.IdxOffset + i) + k])];
        v[k] = {ImVec2(d.pos.x * scale, d.pos.y * scale), d.uv,
                ImGui::ColorConvertU32ToFloat4(d.col)};
      }
      triangle(v, clip, texture);
    }
  }
}

void PaintedPicture::triangle(const Vertex (&in)[3], const ImVec4& clip,
                              const ui::GlyphAtlas* atlas) {
  Vertex v[3] = {in[0], in[1], in[2]};
  float area = edge(v[0].pos, v[1].pos, v[2].pos);
  if (area == 0) return;
  if (area < 0) {
    std::swap(v[1], v[2]);
    area = -area;
  }
  // The scissor, as the renderer truncates it to whole pixels.
  const int x_first =
      std::max({0, static_cast<int>(clip.x),
                static_cast<int>(std::floor(std::min({v[0].pos.x, v[1].pos.x, v[2].pos.x})))});
  const int y_first =
      std::max({0, static_cast<int>(clip.y),
                static_cast<int>(std::floor(std::min({v[0].pos.y, v[1].pos.y, v[2].pos.y})))});
  const int x_end =
      std::min({width_, static_cast<int>(clip.z),
                static_cast<int>(std::ceil(std::max({v[0].pos.x, v[1].pos.x, v[2].pos.x})))});
  const int y_end =
      std::min({height_, static_cast<int>(clip.w),
                static_cast<int>(std::ceil(std::max({v[0].pos.y, v[1].pos.y, v[2].pos.y})))});
  for (int y = y_first; y < y_end; ++y) {
    for (int x = x_first; x < x_end; ++x) {
      const ImVec2 p(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
      float weights[3];
      bool inside = true;
      for (int k = 0; k < 3 && inside; ++k) {
        const ImVec2 a = v[(k + 1) % 3].pos, b = v[(k + 2) % 3].pos;
        weights[k] = edge(a, b, p);
        inside = weights[k] > 0 || (weights[k] == 0 && owns(a, b));
      }
      if (!inside) continue;
      ImVec2 uv(0, 0);
      ImVec4 colour(0, 0, 0, 0);
      for (int k = 0; k < 3; ++k) {
        const float share = weights[k] / area;
        uv = ImVec2(uv.x + v[k].uv.x * share, uv.y + v[k].uv.y * share);
        colour = ImVec4(colour.x + v[k].colour.x * share, colour.y + v[k].colour.y * share,
                        colour.z + v[k].colour.z * share, colour.w + v[k].colour.w * share);
      }
      if (atlas != nullptr) {
        const ImVec4 t = sample(*atlas, uv);
        colour = ImVec4(colour.x * t.x, colour.y * t.y, colour.z * t.z, colour.w * t.w);
      }
      Rgb8& d = pixels_[static_cast<std::size_t>(y) * width_ + x];
      const float a = colour.w;
      d = {channel(colour.x * a + d.r / 255.0f * (1 - a)),
           channel(colour.y * a + d.g / 255.0f * (1 - a)),
           channel(colour.z * a + d.b / 255.0f * (1 - a))};
    }
  }
}

}  // namespace morv_native::testing
