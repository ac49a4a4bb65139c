#include "ui/glyph_strip.hpp"

// libstb's truetype packer works with libstb's rectangle packer, whose
// rectangle type must be the one declared here.
#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

#include "ui/font_file.hpp"

namespace morv_native::ui {
namespace {

// As ImGui pads the glyphs of its own atlas, so that filtering at a glyph's
// edge never reads its neighbour.
constexpr int kPadding = 1;
constexpr int kMaxHeight = 1 << 15;

struct Face {
  FontFile data;
  stbtt_fontinfo info{};
  bool ok = false;
};

Face open_face(const std::filesystem::path& file) {
  Face face;
  face.data = FontFile::open(file);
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

// Packs every run's rectangles (each with its padding) in rows across
// `width`, tallest first, and returns the height they take. Glyphs of a few
// sizes make rows of even height, so this wastes little, and it costs a
// sort where the general packer's search grows with the tens of thousands
// of glyphs times the outline of what is packed already.
int pack_in_rows(std::vector<Run>& runs, int width) {
  std::vector<stbrp_rect*> rects;
  for (Run& run : runs)
    for (stbrp_rect& r : run.rects) rects.push_back(&r);
  std::stable_sort(rects.begin(), rects.end(),
                   [](const stbrp_rect* a, const stbrp_rect* b) { return a->h > b->h; });
  int x = 0, y = 0, row_height = 0;
  for (stbrp_rect* r : rects) {
    if (r->w > width) continue;  // never packed, never drawn
    if (x + r->w > width) {
      x = 0;
      y += row_height;
      row_height = 0;
    }
    r->x = x;
    r->y = y;
    r->was_packed = 1;
    x += r->w;
    row_height = std::max(row_height, r->h);
  }
  return y + row_height;
}

}  // namespace

struct GlyphStrip::Packed {
  stbtt_pack_context pack{};
  bool begun = false;
  std::map<std::filesystem::path, Face> faces;
  // A face's code points over some ranges, found once for all its sizes.
  std::map<std::pair<const Face*, const ImWchar*>, std::vector<int>> codepoints;
  std::vector<Run> runs;
  // Each request's run: requests for the same glyphs (one face at one size
  // over the same ranges, as the CJK fallback of two families) share one,
  // drawn once.
  std::vector<std::size_t> run_of;

  ~Packed() {
    if (begun) stbtt_PackEnd(&pack);
  }
};

GlyphStrip::GlyphStrip(const std::vector<StripRequest>& requests, int width)
    : width_(width), packed_(std::make_unique<Packed>()), glyphs_(requests.size()) {
  Packed& p = *packed_;
  if (width <= kPadding) return;
  p.begun = stbtt_PackBegin(&p.pack, nullptr, width, kMaxHeight, 0, kPadding, nullptr) != 0;
  if (!p.begun) return;
  // Every rectangle is measured and packed before anything is drawn, so
  // that the strip is only as tall as they need.
  p.runs.reserve(requests.size());
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const StripRequest& request = requests[i];
    const auto same = [&](std::size_t j) {
      const StripRequest& other = requests[j];
      return other.face == request.face && other.size_pixels == request.size_pixels &&
             other.ranges == request.ranges && other.oversample_h == request.oversample_h;
    };
    std::size_t earlier = 0;
    while (earlier < i && !same(earlier)) ++earlier;
    if (earlier < i) {
      p.run_of.push_back(p.run_of[earlier]);
      continue;
    }
    p.run_of.push_back(p.runs.size());
    Run& run = p.runs.emplace_back();
    auto [it, fresh] = p.faces.try_emplace(request.face);
    if (fresh) it->second = open_face(request.face);
    if (!it->second.ok || request.ranges == nullptr) continue;
    run.face = &it->second;
    auto [found, first] = p.codepoints.try_emplace({run.face, request.ranges});
    if (first) found->second = codepoints_of(run.face->info, request.ranges);
    run.codepoints = found->second;
    const int count = static_cast<int>(run.codepoints.size());
    if (count == 0) continue;
    run.chars.resize(run.codepoints.size());
    run.rects.resize(run.codepoints.size());
    run.range.font_size = request.size_pixels;
    run.range.array_of_unicode_codepoints = run.codepoints.data();
    run.range.num_chars = count;
    run.range.chardata_for_range = run.chars.data();
    run.oversample_h = std::max(1, request.oversample_h);
    stbtt_PackSetOversampling(&p.pack, static_cast<unsigned>(run.oversample_h), 1);
    stbtt_PackFontRangesGatherRects(&p.pack, &run.face->info, &run.range, 1, run.rects.data());
  }
  height_ = pack_in_rows(p.runs, width);
}

GlyphStrip::~GlyphStrip() = default;

const std::vector<StripGlyph>& GlyphStrip::glyphs(std::size_t request) const {
  return glyphs_.at(request);
}

void GlyphStrip::rasterise() {
  Packed& p = *packed_;
  if (!p.begun || !pixels_.empty()) return;
  pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
  p.pack.pixels = pixels_.data();
  p.pack.height = height_;
  std::vector<std::vector<StripGlyph>> drawn(p.runs.size());
  for (std::size_t i = 0; i < p.runs.size(); ++i) {
    Run& run = p.runs[i];
    if (run.chars.empty()) continue;
    stbtt_PackSetOversampling(&p.pack, static_cast<unsigned>(run.oversample_h), 1);
    stbtt_PackFontRangesRenderIntoRects(&p.pack, &run.face->info, &run.range, 1, run.rects.data());
    for (std::size_t k = 0; k < run.chars.size(); ++k) {
      if (run.rects[k].was_packed == 0) continue;
      const stbtt_packedchar& c = run.chars[k];
      drawn[i].push_back({static_cast<ImWchar>(run.codepoints[k]), c.x0, c.y0, c.x1, c.y1, c.xoff,
                          c.yoff, c.xoff2, c.yoff2, c.xadvance});
    }
  }
  for (std::size_t i = 0; i < glyphs_.size(); ++i) glyphs_[i] = drawn[p.run_of[i]];
}

int strip_fitting_rows(int strip_height, int growth) {
  if (strip_height <= 0 || growth < 2) return 0;
  return (strip_height + 1 + growth - 2) / (growth - 1);
}

bool merge_strip(ImFontAtlas& atlas, const GlyphStrip& strip, int growth,
                 std::span<ImFont* const> into) {
  const int rows = atlas.TexHeight;
  if (atlas.TexPixelsAlpha8 == nullptr || strip.width() > atlas.TexWidth || growth < 2 ||
      (growth & (growth - 1)) != 0 || rows < strip_fitting_rows(strip.height(), growth))
    return false;
  const int grown = rows * growth;
  const auto width = static_cast<std::size_t>(atlas.TexWidth);
  const auto strip_width = static_cast<std::size_t>(strip.width());
  auto* pixels = static_cast<unsigned char*>(IM_ALLOC(width * static_cast<std::size_t>(grown)));
  std::memcpy(pixels, atlas.TexPixelsAlpha8, width * static_cast<std::size_t>(rows));
  unsigned char* row = pixels + width * static_cast<std::size_t>(rows);
  for (int y = 0; y < strip.height(); ++y, row += width) {
    std::memcpy(row, strip.pixels().data() + static_cast<std::size_t>(y) * strip_width,
                strip_width);
    std::memset(row + strip_width, 0, width - strip_width);
  }
  std::memset(row, 0, width * static_cast<std::size_t>(grown - rows - strip.height()));
  IM_FREE(atlas.TexPixelsAlpha8);
  atlas.TexPixelsAlpha8 = pixels;
  // Made again from the joined pixels when the backend asks for them.
  if (atlas.TexPixelsRGBA32 != nullptr) {
    IM_FREE(atlas.TexPixelsRGBA32);
    atlas.TexPixelsRGBA32 = nullptr;
  }

  // Every vertical texture coordinate the atlas gave out, divided exactly.
  const float shrink = 1.0f / static_cast<float>(growth);
  atlas.TexHeight = grown;
  atlas.TexUvScale.y *= shrink;
  atlas.TexUvWhitePixel.y *= shrink;
  for (ImVec4& line : atlas.TexUvLines) {
    line.y *= shrink;
    line.w *= shrink;
  }
  for (ImFont* font : atlas.Fonts) {
    for (ImFontGlyph& g : font->Glyphs) {
      g.V0 *= shrink;
      g.V1 *= shrink;
    }
  }

  // Placed as ImGui places a merged face's glyphs: on the pen, below the
  // rounded ascent of the font they join.
  const ImVec2 uv = atlas.TexUvScale;
  for (std::size_t i = 0; i < into.size(); ++i) {
    ImFont* font = into[i];
    const std::vector<StripGlyph>& glyphs = strip.glyphs(i);
    if (font == nullptr || glyphs.empty()) continue;
    const float baseline = static_cast<float>(static_cast<int>(font->Ascent + 0.5f));
    for (const StripGlyph& g : glyphs) {
      if (font->FindGlyphNoFallback(g.codepoint) != nullptr) continue;
      font->AddGlyph(nullptr, g.codepoint, g.left, g.top + baseline, g.right, g.bottom + baseline,
                     static_cast<float>(g.x0) * uv.x, static_cast<float>(rows + g.y0) * uv.y,
                     static_cast<float>(g.x1) * uv.x, static_cast<float>(rows + g.y1) * uv.y,
                     g.advance);
    }
    font->BuildLookupTable();
  }
  return true;
}

}  // namespace morv_native::ui
