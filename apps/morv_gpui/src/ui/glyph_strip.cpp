#include "ui/glyph_strip.hpp"

// libstb's truetype packer works with libstb's rectangle packer, whose
// rectangle type must be the one declared here.
#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "ui/font_metrics.hpp"

namespace morv_native::ui {
namespace {

// As ImGui pads the glyphs of its own atlas, so that filtering at a glyph's
// edge never reads its neighbour.
constexpr int kPadding = 1;
constexpr int kMaxHeight = 1 << 15;

struct Face {
  std::vector<unsigned char> data;
  stbtt_fontinfo info{};
  bool ok = false;
};

Face open_face(const std::filesystem::path& file) {
  Face face;
  face.data = read_font_file(file);
  if (face.data.empty()) return face;
  const int offset = stbtt_GetFontOffsetForIndex(face.data.data(), 0);
  face.ok = offset >= 0 && stbtt_InitFont(&face.info, face.data.data(), offset) != 0;
  return face;
}

// The code points of `ranges` that the face has, each once, in order.
std::vector<int> codepoints_of(const stbtt_fontinfo& info, const ImWchar* ranges) {
  std::vector<int> codepoints;
  for (const ImWchar* r = ranges; r[0] != 0 && r[1] != 0; r += 2) {
    for (int c = r[0]; c <= r[1]; ++c)
      if (stbtt_FindGlyphIndex(&info, c) != 0) codepoints.push_back(c);
  }
  std::sort(codepoints.begin(), codepoints.end());
  codepoints.erase(std::unique(codepoints.begin(), codepoints.end()), codepoints.end());
  return codepoints;
}

struct Run {
  const Face* face = nullptr;
  std::vector<int> codepoints;
  std::vector<stbtt_packedchar> chars;
  std::vector<stbrp_rect> rects;
  stbtt_pack_range range{};
  int oversample_h = 1;
};

}  // namespace

GlyphStrip rasterise_strip(const std::vector<StripRequest>& requests, int width) {
  GlyphStrip strip;
  strip.width = width;
  strip.runs.resize(requests.size());
  stbtt_pack_context pack;
  if (width <= kPadding ||
      stbtt_PackBegin(&pack, nullptr, width, kMaxHeight, 0, kPadding, nullptr) == 0)
    return strip;

  // Every rectangle is packed first, so that the strip is only as tall as
  // they need.
  std::map<std::filesystem::path, Face> faces;
  std::vector<Run> runs(requests.size());
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const StripRequest& request = requests[i];
    auto [it, fresh] = faces.try_emplace(request.face);
    if (fresh) it->second = open_face(request.face);
    if (!it->second.ok || request.ranges == nullptr) continue;
    Run& run = runs[i];
    run.face = &it->second;
    run.codepoints = codepoints_of(run.face->info, request.ranges);
    const int count = static_cast<int>(run.codepoints.size());
    if (count == 0) continue;
    run.chars.resize(run.codepoints.size());
    run.rects.resize(run.codepoints.size());
    run.range.font_size = request.size_pixels;
    run.range.array_of_unicode_codepoints = run.codepoints.data();
    run.range.num_chars = count;
    run.range.chardata_for_range = run.chars.data();
    run.oversample_h = std::max(1, request.oversample_h);
    stbtt_PackSetOversampling(&pack, static_cast<unsigned>(run.oversample_h), 1);
    stbtt_PackFontRangesGatherRects(&pack, &run.face->info, &run.range, 1, run.rects.data());
    stbtt_PackFontRangesPackRects(&pack, run.rects.data(), count);
    for (const stbrp_rect& r : run.rects)
      if (r.was_packed != 0) strip.height = std::max(strip.height, r.y + r.h);
  }

  strip.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(strip.height), 0);
  pack.pixels = strip.pixels.data();
  pack.height = strip.height;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    Run& run = runs[i];
    if (run.chars.empty()) continue;
    stbtt_PackSetOversampling(&pack, static_cast<unsigned>(run.oversample_h), 1);
    stbtt_PackFontRangesRenderIntoRects(&pack, &run.face->info, &run.range, 1, run.rects.data());
    std::vector<StripGlyph>& glyphs = strip.runs[i];
    for (std::size_t k = 0; k < run.chars.size(); ++k) {
      if (run.rects[k].was_packed == 0) continue;
      const stbtt_packedchar& c = run.chars[k];
      glyphs.push_back({static_cast<ImWchar>(run.codepoints[k]), c.x0, c.y0, c.x1, c.y1, c.xoff,
                        c.yoff, c.xoff2, c.yoff2, c.xadvance});
    }
  }
  stbtt_PackEnd(&pack);
  return strip;
}

bool merge_strip(ImFontAtlas& atlas, const GlyphStrip& strip, std::span<ImFont* const> into) {
  if (atlas.TexPixelsAlpha8 == nullptr || strip.width > atlas.TexWidth) return false;
  if (strip.height == 0) return true;
  const int width = atlas.TexWidth, old_height = atlas.TexHeight;
  const int top = old_height + kPadding;
  const int height = top + strip.height;

  const auto row_bytes = static_cast<std::size_t>(width);
  auto* pixels =
      static_cast<unsigned char*>(IM_ALLOC(row_bytes * static_cast<std::size_t>(height)));
  std::memcpy(pixels, atlas.TexPixelsAlpha8, row_bytes * static_cast<std::size_t>(old_height));
  std::memset(pixels + row_bytes * static_cast<std::size_t>(old_height), 0,
              row_bytes * static_cast<std::size_t>(height - old_height));
  for (int y = 0; y < strip.height; ++y) {
    std::memcpy(pixels + row_bytes * static_cast<std::size_t>(top + y),
                strip.pixels.data() + static_cast<std::size_t>(y) * strip.width,
                static_cast<std::size_t>(strip.width));
  }
  IM_FREE(atlas.TexPixelsAlpha8);
  atlas.TexPixelsAlpha8 = pixels;
  // Made again from the grown pixels when the backend asks for them.
  if (atlas.TexPixelsRGBA32 != nullptr) {
    IM_FREE(atlas.TexPixelsRGBA32);
    atlas.TexPixelsRGBA32 = nullptr;
  }

  // Texture coordinates are fractions of the height: those already handed
  // out keep their pixels in the taller texture.
  const auto kept = [&](float v) {
    return static_cast<float>(static_cast<double>(v) * old_height / height);
  };
  for (ImFont* font : atlas.Fonts) {
    for (ImFontGlyph& g : font->Glyphs) {
      g.V0 = kept(g.V0);
      g.V1 = kept(g.V1);
    }
  }
  atlas.TexUvWhitePixel.y = kept(atlas.TexUvWhitePixel.y);
  for (ImVec4& line : atlas.TexUvLines) {
    line.y = kept(line.y);
    line.w = kept(line.w);
  }
  atlas.TexHeight = height;
  atlas.TexUvScale.y = 1.0f / static_cast<float>(height);

  // Placed as ImGui places a merged face's glyphs: on the pen, below the
  // rounded ascent of the font they join.
  const ImVec2 uv = atlas.TexUvScale;
  for (std::size_t i = 0; i < strip.runs.size() && i < into.size(); ++i) {
    ImFont* font = into[i];
    if (font == nullptr || strip.runs[i].empty()) continue;
    const float baseline = static_cast<float>(static_cast<int>(font->Ascent + 0.5f));
    for (const StripGlyph& g : strip.runs[i]) {
      if (font->FindGlyphNoFallback(g.codepoint) != nullptr) continue;
      font->AddGlyph(nullptr, g.codepoint, g.left, g.top + baseline, g.right, g.bottom + baseline,
                     static_cast<float>(g.x0) * uv.x, static_cast<float>(top + g.y0) * uv.y,
                     static_cast<float>(g.x1) * uv.x, static_cast<float>(top + g.y1) * uv.y,
                     g.advance);
    }
    font->BuildLookupTable();
  }
  return true;
}

}  // namespace morv_native::ui
