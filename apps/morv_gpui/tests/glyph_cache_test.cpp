// The terminal's glyph cache against FreeType's own rendering: outline
// glyphs pixel for pixel, from the face that has them; colour emoji scaled
// into their two-cell box; the atlas growing and starting again.
#include "ui/glyph_cache.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace morv_native::ui {
namespace {

const std::filesystem::path kMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
const std::filesystem::path kOblique =
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Oblique.ttf";
const std::filesystem::path kCjk = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
const std::filesystem::path kEmoji = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
const std::filesystem::path kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

GlyphCacheOptions terminal_options(float scale) {
  GlyphCacheOptions o;
  o.faces = {kMono, kCjk};
  o.italic_faces = {kOblique};
  o.emoji = kEmoji;
  o.last_faces = {kSans};
  o.points = 12;
  o.scale = scale;
  return o;
}

// The terminal's faces over an atlas small enough to fill.
GlyphCacheOptions small_atlas(int width, int height, int max_height) {
  GlyphCacheOptions o = terminal_options(1.0f);
  o.atlas_width = width;
  o.atlas_height = height;
  o.atlas_max_height = max_height;
  return o;
}

// A glyph's rectangle in atlas pixels, from its texture coordinates.
struct Region {
  int x, y, w, h;
};
Region region_of(const SizedGlyph& g, const GlyphAtlas& atlas) {
  const auto at = [](float t, int size) { return static_cast<int>(std::lround(t * size)); };
  const int x0 = at(g.corners[0][2], atlas.width()), y0 = at(g.corners[0][3], atlas.height());
  const int x1 = at(g.corners[2][2], atlas.width()), y1 = at(g.corners[2][3], atlas.height());
  return {x0, y0, x1 - x0, y1 - y0};
}

std::vector<std::uint8_t> alpha_of(const GlyphAtlas& atlas, Region r) {
  std::vector<std::uint8_t> out;
  for (int y = r.y; y < r.y + r.h; ++y) {
    for (int x = r.x; x < r.x + r.w; ++x) out.push_back(atlas.pixel(x, y)[3]);
  }
  return out;
}

// FreeType's own rendering of one code point.
class FreeTypeFace {
 public:
  FreeTypeFace(const std::filesystem::path& file, float em_pixels) {
    EXPECT_EQ(FT_Init_FreeType(&library_), 0);
    EXPECT_EQ(FT_New_Face(library_, file.c_str(), 0, &face_), 0) << file;
    if (FT_HAS_COLOR(face_)) {
      FT_Select_Size(face_, 0);
    } else {
      FT_Set_Char_Size(face_, 0, std::lround(em_pixels * 64), 72, 72);
    }
  }
  ~FreeTypeFace() {
    FT_Done_Face(face_);
    FT_Done_FreeType(library_);
  }
  bool has(std::uint32_t c) const { return FT_Get_Char_Index(face_, c) != 0; }
  const FT_GlyphSlotRec& render(std::uint32_t c, FT_Int32 flags) {
    EXPECT_EQ(FT_Load_Char(face_, c, flags), 0);
    return *face_->glyph;
  }
  float ascent(float em_pixels) const {
    return std::round(static_cast<float>(face_->ascender) * em_pixels /
                      static_cast<float>(face_->units_per_EM));
  }
  float line(float em_pixels) const {
    return static_cast<float>(face_->ascender - face_->descender) * em_pixels /
           static_cast<float>(face_->units_per_EM);
  }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

TEST(GlyphCache, OutlineGlyphsAreFreeTypesOwnFromTheFirstFaceThatHasThem) {
  struct Case {
    const char* why;
    std::uint32_t c;
    std::filesystem::path face;
    float scale;
    Slant slant = Slant::Upright;
  };
  const Case cases[] = {
      {"ASCII, from the flat table", 'g', kMono, 1.0f},
      {"box drawing", 0x2500, kMono, 1.0f},
      {"CJK, from the fallback face", 0x65E5, kCjk, 1.0f},
      {"CJK on a display of two pixels a point", 0x65E5, kCjk, 2.0f},
      // Agents draw pictures and spinners in Braille, which only the last
      // resort face has.
      {"Braille, from the last resort face", 0x28FF, kSans, 1.0f},
      {"Hebrew, from the last resort face", 0x05D0, kSans, 1.0f},
      // Italic text from the oblique face, on the upright face's baseline.
      {"italic ASCII", 'g', kOblique, 1.0f, Slant::Italic},
      {"italic ASCII on a display of two pixels a point", 'f', kOblique, 2.0f, Slant::Italic},
      {"italic Latin beyond ASCII", 0xE9, kOblique, 1.0f, Slant::Italic},
      {"italic CJK, which has no italic face: upright", 0x65E5, kCjk, 1.0f, Slant::Italic},
  };
  for (const Case& c : cases) {
    GlyphCache cache(terminal_options(c.scale));
    const float em = 12 * c.scale;
    FreeTypeFace reference(c.face, em);
    FreeTypeFace primary(kMono, em);
    ASSERT_TRUE(reference.has(c.c)) << c.why;
    const SizedGlyph& g = cache.glyph(c.c, c.slant);
    const FT_GlyphSlotRec& slot =
        reference.render(c.c, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP);
    const Region r = region_of(g, cache.atlas());
    ASSERT_TRUE(g.visible) << c.why;
    EXPECT_FALSE(g.coloured) << c.why;
    EXPECT_EQ(r.w, static_cast<int>(slot.bitmap.width)) << c.why;
    EXPECT_EQ(r.h, static_cast<int>(slot.bitmap.rows)) << c.why;
    // Placed from the pen as ImGui places a line: the primary face's
    // rounded ascent is the baseline.
    EXPECT_FLOAT_EQ(g.x0(), static_cast<float>(slot.bitmap_left) / c.scale) << c.why;
    EXPECT_FLOAT_EQ(g.corners[0][1],
                    (primary.ascent(em) - static_cast<float>(slot.bitmap_top)) / c.scale)
        << c.why;
    EXPECT_NEAR(g.advance, static_cast<float>(slot.linearHoriAdvance) / 65536.0f / c.scale, 1e-4)
        << c.why;
    std::vector<std::uint8_t> expected;
    for (unsigned y = 0; y < slot.bitmap.rows; ++y) {
      for (unsigned x = 0; x < slot.bitmap.width; ++x)
        expected.push_back(slot.bitmap.buffer[y * slot.bitmap.pitch + x]);
    }
    EXPECT_EQ(alpha_of(cache.atlas(), r), expected) << c.why;
    EXPECT_EQ(&cache.glyph(c.c, c.slant), &cache.glyph(c.c, c.slant)) << "kept, not made again";
  }
}

TEST(GlyphCache, ItalicGlyphsAreTheirOwnWhereAnItalicFaceHasThemAndSharedElsewhere) {
  GlyphCache cache(terminal_options(1.0f));
  const auto uv = [](const SizedGlyph& g) {
    return std::vector<float>{g.corners[0][2], g.corners[0][3], g.corners[2][2], g.corners[2][3]};
  };
  for (std::uint32_t c : {std::uint32_t{'a'}, std::uint32_t{0xE9}}) {
    EXPECT_NE(uv(cache.glyph(c, Slant::Italic)), uv(cache.glyph(c))) << std::hex << c;
    EXPECT_FLOAT_EQ(cache.glyph(c, Slant::Italic).advance, cache.glyph(c).advance)
        << "the same cell across";
  }
  EXPECT_EQ(uv(cache.glyph(0x65E5, Slant::Italic)), uv(cache.glyph(0x65E5)))
      << "an upright glyph is not rasterised twice";

  GlyphCacheOptions upright_only = terminal_options(1.0f);
  upright_only.italic_faces.clear();
  GlyphCache plain(upright_only);
  EXPECT_EQ(uv(plain.glyph('a', Slant::Italic)), uv(plain.glyph('a')))
      << "without an italic face, italic text is upright";
}

TEST(GlyphCache, EmojiAbovePlaneZeroIsFreeTypesColourBitmapScaledToTwoCells) {
  GlyphCache cache(terminal_options(1.0f));
  FreeTypeFace emoji(kEmoji, 12);
  FreeTypeFace mono(kMono, 12);
  const std::uint32_t green_circle = 0x1F7E2;
  const SizedGlyph& g = cache.glyph(green_circle);
  ASSERT_TRUE(g.visible);
  EXPECT_TRUE(g.coloured);
  // The box: two advances of "M" across, the primary face's line high.
  const float box_w = g.advance, box_h = mono.line(12);
  const FT_GlyphSlotRec& slot = emoji.render(green_circle, FT_LOAD_COLOR);
  ASSERT_EQ(slot.bitmap.pixel_mode, FT_PIXEL_MODE_BGRA);
  const Region r = region_of(g, cache.atlas());
  const float w = static_cast<float>(r.w), h = static_cast<float>(r.h);
  EXPECT_GT(box_w, 12.0f);
  EXPECT_LE(w, box_w + 0.5f);
  EXPECT_LE(h, box_h + 0.5f);
  EXPECT_TRUE(std::fabs(w - box_w) < 1.0f || std::fabs(h - box_h) < 1.0f) << "fills the box";
  EXPECT_NEAR(w / h, static_cast<float>(slot.bitmap.width) / static_cast<float>(slot.bitmap.rows),
              0.1f);
  EXPECT_GE(g.x0(), 0.0f);
  EXPECT_LE(g.x1(), box_w);

  // The same colour as FreeType's bitmap: the mean of each channel over
  // the picture, weighted by coverage, and the same coverage overall.
  const auto mean = [](auto pixel_at, int cols, int rows, bool bgra) {
    double sums[4] = {0, 0, 0, 0};
    for (int y = 0; y < rows; ++y) {
      for (int x = 0; x < cols; ++x) {
        const std::uint8_t* p = pixel_at(x, y);
        const double a = p[3] / 255.0;
        // FreeType's colours are premultiplied, the atlas's straight.
        for (int k = 0; k < 3; ++k) sums[k] += bgra ? p[2 - k] : p[k] * a;
        sums[3] += a;
      }
    }
    return std::vector<double>{sums[0] / sums[3], sums[1] / sums[3], sums[2] / sums[3],
                               sums[3] / (cols * rows)};
  };
  const auto ours =
      mean([&](int x, int y) { return cache.atlas().pixel(r.x + x, r.y + y); }, r.w, r.h, false);
  const auto theirs =
      mean([&](int x, int y) { return slot.bitmap.buffer + y * slot.bitmap.pitch + x * 4; },
           static_cast<int>(slot.bitmap.width), static_cast<int>(slot.bitmap.rows), true);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(ours[k], theirs[k], 6.0) << "channel " << k;
  EXPECT_NEAR(ours[3], theirs[3], 0.05) << "coverage";
}

TEST(GlyphCache, FallsBackInOrderAndDrawsNothingForFormatCharacters) {
  GlyphCache cache(terminal_options(1.0f));
  const auto uv = [](const SizedGlyph& g) {
    return std::vector<float>{g.corners[0][2], g.corners[0][3], g.corners[2][2], g.corners[2][3]};
  };
  // A private-use code point of plane 16 that no face has: the
  // replacement character.
  EXPECT_EQ(uv(cache.glyph(0x10FFFD)), uv(cache.glyph(0xFFFD)));
  EXPECT_TRUE(cache.glyph(0xFFFD).visible);
  for (std::uint32_t format : {0x200Du, 0xFE0Fu, 0x200Bu}) {
    EXPECT_FALSE(cache.glyph(format).visible) << std::hex << format;
    EXPECT_EQ(cache.glyph(format).advance, 0.0f) << std::hex << format;
  }
  EXPECT_FALSE(cache.glyph('\t').visible);
  // A heart is in the monospace face; as an emoji it is the colour one.
  EXPECT_FALSE(cache.glyph(0x2764).coloured);
  EXPECT_TRUE(cache.emoji(0x2764).coloured);
  EXPECT_FALSE(cache.emoji('a').coloured) << "no colour glyph: the outline one";
  // The last resort face has a plain picture of this emoji too.
  FreeTypeFace last(kSans, 12);
  ASSERT_TRUE(last.has(0x1F600));
  EXPECT_TRUE(cache.glyph(0x1F600).coloured) << "the colour face comes before the last resort";

  GlyphCacheOptions none;
  none.faces = {"/nonexistent/font.ttf"};
  GlyphCache empty(none);
  EXPECT_FALSE(empty.glyph('a').visible) << "no face opens: nothing drawn, nothing fails";
}

TEST(GlyphCache, AJoinedEmojiOrAFlagIsTheOneGlyphTheColourFaceHasForIt) {
  GlyphCache cache(terminal_options(1.0f));
  const auto uv = [](const SizedGlyph& g) {
    return std::vector<float>{g.corners[0][2], g.corners[0][3], g.corners[2][2], g.corners[2][3]};
  };
  struct Case {
    const char* why;
    const char* cluster;
    std::uint32_t first;  // its first member, which it must not be drawn as
  };
  const Case joined[] = {
      {"woman, joiner, laptop", "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB", 0x1F469},
      {"a flag: U and S", "\xF0\x9F\x87\xBA\xF0\x9F\x87\xB8", 0x1F1FA},
      {"a family of four, 25 bytes",
       "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7\xE2\x80"
       "\x8D\xF0\x9F\x91\xA6",
       0x1F468},
      {"thumbs up with a skin tone", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 0x1F44D},
      {"keycap one", "1\xEF\xB8\x8F\xE2\x83\xA3", '1'},
  };
  for (const Case& c : joined) {
    const SizedGlyph* g = cache.cluster(c.cluster);
    ASSERT_NE(g, nullptr) << c.why;
    EXPECT_TRUE(g->visible) << c.why;
    EXPECT_TRUE(g->coloured) << c.why;
    EXPECT_NE(uv(*g), uv(cache.emoji(c.first))) << c.why;
    EXPECT_NE(uv(*g), uv(cache.glyph(c.first))) << c.why;
    EXPECT_FLOAT_EQ(g->advance, cache.emoji(0x1F469).advance) << c.why << ": two cells";
    EXPECT_EQ(cache.cluster(c.cluster), g) << c.why << ": kept, not shaped again";
  }
  const Case apart[] = {
      {"rocket, joiner, rocket: no such picture", "\xF0\x9F\x9A\x80\xE2\x80\x8D\xF0\x9F\x9A\x80",
       0x1F680},
      {"a letter and an accent, which the colour face lacks", "e\xCC\x81", 'e'},
  };
  for (const Case& c : apart) {
    EXPECT_EQ(cache.cluster(c.cluster), nullptr) << c.why;
    EXPECT_EQ(cache.cluster(c.cluster), nullptr) << c.why << ": asked again";
  }

  // Endless distinct clusters (a rocket and a number: no picture) are
  // kept only up to a bound.
  for (std::size_t n = 0; n < GlyphCache::kMaxClusters + 10; ++n)
    cache.cluster("\xF0\x9F\x9A\x80" + std::to_string(n));
  EXPECT_GT(cache.clusters_kept(), GlyphCache::kMaxClusters);
  cache.make_room();
  EXPECT_LE(cache.clusters_kept(), GlyphCache::kMaxClusters);
  EXPECT_NE(cache.cluster(joined[0].cluster), nullptr) << "shaped again";

  GlyphCacheOptions no_emoji = terminal_options(1.0f);
  no_emoji.emoji.reset();
  GlyphCache plain(no_emoji);
  EXPECT_EQ(plain.cluster(joined[0].cluster), nullptr) << "no colour face: drawn by its members";
}

TEST(GlyphCache, AFullAtlasGrowsKeepingItsGlyphsThenStartsAgainAtItsLargest) {
  GlyphCache cache(small_atlas(64, 32, 64));
  const char* const flag = "\xF0\x9F\x87\xBA\xF0\x9F\x87\xB8";
  ASSERT_NE(cache.cluster(flag), nullptr);
  const std::vector<std::uint8_t> flag_pixels =
      alpha_of(cache.atlas(), region_of(*cache.cluster(flag), cache.atlas()));
  // Rasterises CJK glyphs until one finds no room.
  std::uint32_t c = 0x4E00;
  std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> kept;
  for (; c < 0x4F00; ++c) {
    const SizedGlyph& g = cache.glyph(c);
    if (!g.visible) break;
    kept.emplace_back(c, alpha_of(cache.atlas(), region_of(g, cache.atlas())));
  }
  ASSERT_LT(c, 0x4F00u);
  ASSERT_FALSE(kept.empty());
  EXPECT_GT(cache.glyph(c).advance, 0.0f) << "a dropped glyph keeps its advance";
  cache.make_room();
  EXPECT_EQ(cache.atlas().height(), 64);
  EXPECT_FALSE(cache.atlas().take_changes().reused) << "growing keeps every glyph's pixels";
  for (const auto& [k, pixels] : kept) {
    EXPECT_EQ(alpha_of(cache.atlas(), region_of(cache.glyph(k), cache.atlas())), pixels)
        << std::hex << k;
  }
  EXPECT_EQ(alpha_of(cache.atlas(), region_of(*cache.cluster(flag), cache.atlas())), flag_pixels)
      << "a shaped cluster too";
  ASSERT_TRUE(cache.glyph(c).visible) << "drawn once the atlas has grown";

  for (; c < 0x5000 && cache.glyph(c).visible; ++c) {
  }
  ASSERT_LT(c, 0x5000u);
  cache.make_room();
  EXPECT_EQ(cache.atlas().height(), 64) << "at its largest: emptied, not grown";
  EXPECT_TRUE(cache.atlas().take_changes().reused)
      << "an emptied atlas hands the pixels of drawn glyphs to others";
  const SizedGlyph& again = cache.glyph(c);
  ASSERT_TRUE(again.visible);
  EXPECT_EQ(region_of(again, cache.atlas()).y, 1) << "at the top of an empty atlas";
  EXPECT_TRUE(cache.glyph(kept.front().first).visible) << "an earlier glyph made again";
}

TEST(GlyphCache, AnItalicTableThatFoundTheAtlasFullIsMadeAgainOnceThereIsRoom) {
  GlyphCache cache(small_atlas(256, 64, 256));
  // The upright table, then CJK glyphs until one finds no room.
  cache.ascii();
  std::uint32_t c = 0x4E00;
  while (cache.glyph(c).visible) ++c;
  cache.make_room();
  while (cache.glyph(c).visible) ++c;
  // The italic table is asked for while the atlas is full.
  const auto missing = [&] {
    int count = 0;
    for (char k = '!'; k <= '~'; ++k) count += !cache.ascii(Slant::Italic).glyphs[k].visible;
    return count;
  };
  EXPECT_GT(missing(), 0);
  cache.make_room();
  ASSERT_EQ(cache.atlas().height(), 256);
  EXPECT_EQ(missing(), 0);
  EXPECT_TRUE(cache.glyph('Z', Slant::Italic).visible);
}

}  // namespace
}  // namespace morv_native::ui
