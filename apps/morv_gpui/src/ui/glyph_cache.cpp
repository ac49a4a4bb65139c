#include "ui/glyph_cache.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cmath>
#include <utility>

#include "ui/box_drawing.hpp"
#include "ui/cluster_shaper.hpp"

namespace morv_native::ui {

namespace {

constexpr std::uint32_t kReplacement = 0xFFFD;

// Characters that shape their neighbours and have no ink of their own.
bool zero_width_format(std::uint32_t c) {
  return (c >= 0x200B && c <= 0x200F) || (c >= 0x2060 && c <= 0x2064) ||
         (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF) || c == 0xFEFF;
}

bool control(std::uint32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

}  // namespace

// The FreeType side: each face opened the first time a code point falls
// through to it. The first outline face fixes the baseline and the cell an
// emoji is scaled to; italic faces share them, so that italic text sits on
// the upright text's baseline in the same cells.
struct GlyphCache::Faces {
  struct Face {
    std::filesystem::path file;
    FT_Face face = nullptr;
    bool tried = false;
  };

  FT_Library library = nullptr;
  std::vector<Face> outline;
  std::vector<Face> italic;
  Face colour;
  std::vector<Face> last;
  float em_pixels = 12.0f;
  float baseline = 0;  // pixels below the line's top
  float emoji_w = 0;   // the box an emoji fills: two cells across,
  float emoji_h = 0;   // the primary face's line high

  ~Faces() {
    for (auto* faces : {&outline, &italic, &last}) {
      for (Face& f : *faces) {
        if (f.face != nullptr) FT_Done_Face(f.face);
      }
    }
    if (colour.face != nullptr) FT_Done_Face(colour.face);
    if (library != nullptr) FT_Done_FreeType(library);
  }

  FT_Face open(Face& f, bool coloured) {
    if (f.tried) return f.face;
    f.tried = true;
    if (library == nullptr) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(library, f.file.c_str(), 0, &face) != 0) return nullptr;
    const bool sized =
        coloured ? FT_HAS_COLOR(face) && face->num_fixed_sizes > 0 && FT_Select_Size(face, 0) == 0
                 : FT_Set_Char_Size(face, 0, std::lround(em_pixels * 64), 72, 72) == 0;
    if (!sized) {
      FT_Done_Face(face);
      return nullptr;
    }
    f.face = face;
    return face;
  }

  // The first outline face that opens: the one the others fall back from.
  void measure() {
    for (Face& f : outline) {
      FT_Face face = open(f, false);
      if (face == nullptr) continue;
      const float per_unit = em_pixels / static_cast<float>(face->units_per_EM);
      // ImGui places a line's glyphs from its ascent rounded to a pixel.
      baseline = std::round(static_cast<float>(face->ascender) * per_unit);
      emoji_h = static_cast<float>(face->ascender - face->descender) * per_unit;
      FT_Fixed advance = 0;
      const FT_UInt m = FT_Get_Char_Index(face, 'M');
      if (m != 0 && FT_Get_Advance(face, m, FT_LOAD_NO_HINTING, &advance) == 0) {
        emoji_w = 2.0f * static_cast<float>(advance) / 65536.0f;
      } else {
        emoji_w = 1.2f * em_pixels;
      }
      return;
    }
    emoji_w = 1.2f * em_pixels;
    emoji_h = 1.2f * em_pixels;
    baseline = em_pixels;
  }
};

GlyphCache::GlyphCache(GlyphCacheOptions options)
    : options_(std::move(options)),
      faces_(std::make_unique<Faces>()),
      atlas_(options_.atlas_width, options_.atlas_height, options_.atlas_max_height) {
  if (!(options_.scale > 0.0f)) options_.scale = 1.0f;
  if (FT_Init_FreeType(&faces_->library) != 0) faces_->library = nullptr;
  faces_->em_pixels = options_.points * options_.scale;
  for (const auto& file : options_.faces) faces_->outline.push_back({file});
  for (const auto& file : options_.italic_faces) faces_->italic.push_back({file});
  if (options_.emoji) faces_->colour.file = *options_.emoji;
  for (const auto& file : options_.last_faces) faces_->last.push_back({file});
  faces_->measure();
}

GlyphCache::~GlyphCache() = default;

const AsciiGlyphs& GlyphCache::make_ascii(Slant slant) {
  const auto s = static_cast<std::size_t>(slant);
  ascii_[s] = std::make_unique<AsciiGlyphs>();
  AsciiGlyphs& table = *ascii_[s];
  bool any = false;
  for (std::uint32_t c = 0; c < table.glyphs.size(); ++c) {
    SizedGlyph& g = table.glyphs[c];
    if (!make(c, false, slant, g)) {
      ascii_short_[s] = true;
      continue;
    }
    if (!g.visible) continue;
    table.max_x0 = any ? std::max(table.max_x0, g.x0()) : g.x0();
    table.min_x1 = any ? std::min(table.min_x1, g.x1()) : g.x1();
    any = true;
  }
  return table;
}

const SizedGlyph& GlyphCache::add(std::uint32_t c, bool emoji, Slant slant) {
  SizedGlyph g;
  if (!make(c, emoji, slant, g)) {
    dropped_ = g;  // its advance, no ink
    return dropped_;
  }
  const std::uint32_t key = emoji ? c | kEmojiKey : slant == Slant::Italic ? c | kItalicKey : c;
  return others_.emplace(key, g).first->second;
}

const SizedGlyph* GlyphCache::add_cluster(std::string_view text) {
  SizedGlyph g;
  std::uint32_t index = 0;
  if (faces_->open(faces_->colour, true) != nullptr) {
    if (!shaper_) shaper_ = std::make_unique<ClusterShaper>(faces_->colour.file);
    index = shaper_->glyph_of(text);
  }
  if (index != 0 && !rasterise_colour(index, g)) {
    dropped_ = g;  // shaped again once there is room
    return &dropped_;
  }
  const auto& kept =
      clusters_.emplace(text, g.visible ? std::optional(g) : std::nullopt).first->second;
  return kept ? &*kept : nullptr;
}

const SizedGlyph& GlyphCache::add_cell_glyph(std::uint64_t key, std::uint32_t c, int width,
                                             int height) {
  SizedGlyph g;
  const auto at =
      width > 0 && height > 0 ? reserve(width, height, static_cast<float>(width), g) : std::nullopt;
  if (!at) {
    dropped_ = g;  // no ink
    return dropped_;
  }
  std::vector<std::uint8_t> coverage(static_cast<std::size_t>(width) * height);
  draw_to_cell(c, width, height, light_line_pixels(faces_->em_pixels), coverage);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = atlas_.pixel(at->x + x, at->y + y);
      p[0] = p[1] = p[2] = 255;
      p[3] = coverage[static_cast<std::size_t>(y) * width + x];
    }
  }
  g = placed(*at, width, height, 0, 0, static_cast<float>(width), false);
  return cell_glyphs_.emplace(key, g).first->second;
}

bool GlyphCache::make(std::uint32_t c, bool emoji, Slant slant, SizedGlyph& g) {
  g = SizedGlyph{};
  if (control(c) || zero_width_format(c)) return true;
  if (emoji) {
    if (FT_Face face = faces_->open(faces_->colour, true)) {
      if (const FT_UInt index = FT_Get_Char_Index(face, c)) return rasterise_colour(index, g);
    }
  }
  if (slant == Slant::Italic) {
    for (Faces::Face& f : faces_->italic) {
      FT_Face face = faces_->open(f, false);
      if (face == nullptr) continue;
      if (const FT_UInt index = FT_Get_Char_Index(face, c))
        return rasterise_outline(face, index, g);
    }
    // No italic face has it: the upright glyph, its pixels shared. (An
    // upright ASCII table that lacks some glyph's pixels is made again, so
    // its glyphs are not kept.)
    const SizedGlyph& upright = glyph(c);
    if (&upright == &dropped_ || (c < 128 && ascii_short_[0])) return false;
    g = upright;
    return true;
  }
  for (Faces::Face& f : faces_->outline) {
    FT_Face face = faces_->open(f, false);
    if (face == nullptr) continue;
    if (const FT_UInt index = FT_Get_Char_Index(face, c)) return rasterise_outline(face, index, g);
  }
  if (!emoji) {
    if (FT_Face face = faces_->open(faces_->colour, true)) {
      if (const FT_UInt index = FT_Get_Char_Index(face, c)) return rasterise_colour(index, g);
    }
  }
  for (Faces::Face& f : faces_->last) {
    FT_Face face = faces_->open(f, false);
    if (face == nullptr) continue;
    if (const FT_UInt index = FT_Get_Char_Index(face, c)) return rasterise_outline(face, index, g);
  }
  if (c == kReplacement) return true;  // no face has even that: nothing
  const SizedGlyph& replacement = glyph(kReplacement);
  if (&replacement == &dropped_) return false;
  g = replacement;
  return true;
}

bool GlyphCache::rasterise_outline(FT_Face face, std::uint32_t index, SizedGlyph& g) {
  if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) != 0)
    return true;  // a broken glyph draws nothing
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  const float advance = static_cast<float>(slot->linearHoriAdvance) / 65536.0f;
  const int w = static_cast<int>(bitmap.width), h = static_cast<int>(bitmap.rows);
  if (w == 0 || h == 0) {
    g.advance = advance / options_.scale;
    return true;
  }
  const auto at = reserve(w, h, advance, g);
  if (!at) return false;
  for (int y = 0; y < h; ++y) {
    const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
    for (int x = 0; x < w; ++x) {
      std::uint8_t coverage = 0;
      if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
        coverage = (row[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
      } else {
        coverage = row[x];
      }
      std::uint8_t* p = atlas_.pixel(at->x + x, at->y + y);
      p[0] = p[1] = p[2] = 255;
      p[3] = coverage;
    }
  }
  g = placed(*at, w, h, static_cast<float>(slot->bitmap_left),
             faces_->baseline - static_cast<float>(slot->bitmap_top), advance, false);
  return true;
}

bool GlyphCache::rasterise_colour(std::uint32_t index, SizedGlyph& g) {
  FT_Face face = faces_->colour.face;
  const float box_w = faces_->emoji_w, box_h = faces_->emoji_h;
  if (FT_Load_Glyph(face, index, FT_LOAD_COLOR) != 0) return true;
  const FT_GlyphSlot slot = face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
    return true;
  const FT_Bitmap& bitmap = slot->bitmap;
  const int bw = static_cast<int>(bitmap.width), bh = static_cast<int>(bitmap.rows);
  if (bitmap.pixel_mode != FT_PIXEL_MODE_BGRA || bw == 0 || bh == 0) {
    g.advance = box_w / options_.scale;
    return true;
  }
  // The whole bitmap in the box, its shape kept.
  const float fit = std::min(box_w / static_cast<float>(bw), box_h / static_cast<float>(bh));
  const int w = std::max(1, static_cast<int>(std::lround(bw * fit)));
  const int h = std::max(1, static_cast<int>(std::lround(bh * fit)));
  const auto at = reserve(w, h, box_w, g);
  if (!at) return false;
  // Each pixel the mean of the source pixels it covers, taken while the
  // colours are premultiplied (as FreeType gives them), so that the
  // transparent surround does not darken the edges.
  for (int y = 0; y < h; ++y) {
    const int sy0 = y * bh / h, sy1 = std::max(sy0 + 1, (y + 1) * bh / h);
    for (int x = 0; x < w; ++x) {
      const int sx0 = x * bw / w, sx1 = std::max(sx0 + 1, (x + 1) * bw / w);
      unsigned sum[4] = {0, 0, 0, 0};  // B G R A
      for (int sy = sy0; sy < sy1; ++sy) {
        const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(sy) * bitmap.pitch;
        for (int sx = sx0; sx < sx1; ++sx) {
          for (int k = 0; k < 4; ++k) sum[k] += row[sx * 4 + k];
        }
      }
      std::uint8_t* p = atlas_.pixel(at->x + x, at->y + y);
      const unsigned n = static_cast<unsigned>((sy1 - sy0) * (sx1 - sx0));
      const unsigned alpha = (sum[3] + n / 2) / n;
      p[3] = static_cast<std::uint8_t>(alpha);
      for (int k = 0; k < 3; ++k) {
        // Straight alpha, as the atlas keeps it.
        const unsigned straight = sum[3] == 0 ? 0 : (sum[2 - k] * 255 + sum[3] / 2) / sum[3];
        p[k] = static_cast<std::uint8_t>(std::min(255u, straight));
      }
    }
  }
  const float left = std::floor((box_w - static_cast<float>(w)) * 0.5f);
  const float top = std::floor((box_h - static_cast<float>(h)) * 0.5f);
  g = placed(*at, w, h, left, top, box_w, true);
  return true;
}

SizedGlyph GlyphCache::placed(GlyphAtlas::Place at, int w, int h, float left, float top,
                              float advance, bool coloured) const {
  const float s = options_.scale;
  const float x0 = left / s, y0 = top / s;
  const float x1 = x0 + static_cast<float>(w) / s, y1 = y0 + static_cast<float>(h) / s;
  const float aw = static_cast<float>(atlas_.width()), ah = static_cast<float>(atlas_.height());
  const float u0 = static_cast<float>(at.x) / aw, v0 = static_cast<float>(at.y) / ah;
  const float u1 = static_cast<float>(at.x + w) / aw, v1 = static_cast<float>(at.y + h) / ah;
  SizedGlyph g;
  g.corners = {Float4{x0, y0, u0, v0}, Float4{x1, y0, u1, v0}, Float4{x1, y1, u1, v1},
               Float4{x0, y1, u0, v1}};
  g.advance = advance / s;
  g.visible = true;
  g.coloured = coloured;
  return g;
}

std::optional<GlyphAtlas::Place> GlyphCache::reserve(int w, int h, float advance, SizedGlyph& g) {
  const auto at = atlas_.reserve(w, h);
  if (at) return at;
  if (room_ == Room::Enough) room_ = atlas_.can_grow() ? Room::Grow : Room::Restart;
  g.advance = advance / options_.scale;
  return std::nullopt;
}

void GlyphCache::make_room() {
  if (clusters_.size() > kMaxClusters) clusters_.clear();
  const Room room = std::exchange(room_, Room::Enough);
  if (room == Room::Enough) return;
  const float before = static_cast<float>(atlas_.height());
  if (room == Room::Grow && atlas_.grow()) {
    // Pixels stay where they are; their V coordinates shrink with the
    // taller atlas.
    const float factor = before / static_cast<float>(atlas_.height());
    const auto rescale = [factor](SizedGlyph& g) {
      for (Float4& corner : g.corners) corner[3] *= factor;
    };
    for (auto& [key, g] : others_) rescale(g);
    for (auto& [key, g] : cell_glyphs_) rescale(g);
    for (auto& [text, g] : clusters_) {
      if (g) rescale(*g);
    }
    for (std::size_t s = 0; s < ascii_.size(); ++s) {
      if (!ascii_[s]) continue;
      // A table with glyphs that found no room is made again, whole.
      if (std::exchange(ascii_short_[s], false)) {
        ascii_[s].reset();
        continue;
      }
      for (SizedGlyph& g : ascii_[s]->glyphs) rescale(g);
    }
    return;
  }
  atlas_.clear();
  others_.clear();
  cell_glyphs_.clear();
  clusters_.clear();
  for (auto& table : ascii_) table.reset();
  ascii_short_ = {};
}

}  // namespace morv_native::ui
