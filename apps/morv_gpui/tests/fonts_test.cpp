// Which faces make up the font families on a given machine.
#include "ui/fonts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "ui/font_metrics.hpp"
#include "ui/glyph_strip.hpp"

namespace morv_native::ui {
namespace {

bool only_dejavu_sans(const std::filesystem::path& p) {
  return p.string().find("DejaVuSans.ttf") != std::string::npos;
}

std::vector<std::string> names(const std::vector<FontFace>& faces) {
  std::vector<std::string> out;
  for (const FontFace& f : faces) out.push_back(f.name);
  return out;
}

TEST(FontFamilies, TerminalFamilyTakesTheSystemFacesThatExistThenTheMonospaceOnes) {
  using Names = std::vector<std::string>;
  struct Case {
    const char* why;
    std::set<std::string> present;
    Names expected;
  };
  const std::string monaco = "/System/Library/Fonts/Monaco.ttf";
  const std::string hiragino = "/System/Library/Fonts/Hiragino Sans GB.ttc";
  const std::string mono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
  const std::string cjk = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
  const Case cases[] = {
      {"no Hiragino: Monaco, then the monospace family",
       {monaco, mono, cjk},
       {"morv-monaco", "DejaVu Sans Mono", "WenQuanYi Micro Hei"}},
      {"no Monaco", {hiragino, mono}, {"morv-cjk", "DejaVu Sans Mono"}},
      {"both",
       {monaco, hiragino, mono, cjk},
       {"morv-monaco", "morv-cjk", "DejaVu Sans Mono", "WenQuanYi Micro Hei"}},
      {"this Linux machine's usual set", {mono, cjk}, {"DejaVu Sans Mono", "WenQuanYi Micro Hei"}},
      {"nothing readable still registers the family", {}, {}},
  };
  for (const Case& c : cases) {
    const auto probe = [&](const std::filesystem::path& p) {
      return c.present.contains(p.string());
    };
    EXPECT_EQ(names(terminal_family(probe)), c.expected) << c.why;
  }
}

TEST(FontFamilies, EveryFamilyAnswersWithAFontEvenWithoutItsFiles) {
  ImGui::CreateContext();
  Fonts fonts = Fonts::load(*ImGui::GetIO().Fonts, 2.0f, {.font_readable = only_dejavu_sans});
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  EXPECT_NE(fonts.get(Family::Terminal, 12), nullptr) << "no monospace file: the default font";
  ImFont* proportional = fonts.get(Family::Proportional, 12);
  ASSERT_NE(proportional, nullptr);
  EXPECT_GT(proportional->FontSize, 24.0f) << "rasterised at twice the size for a scale of 2";
  EXPECT_EQ(fonts.get(Family::Proportional, 12.4f), proportional) << "the nearest size";
  ImGui::DestroyContext();
}

// Pi's and Codex's first screens are pictures in Braille, which neither
// monospace face has.
TEST(FontFamilies, TheTerminalDrawsBrailleAndHebrewFromTheProportionalFace) {
  const std::filesystem::path sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!font_file_readable(sans)) GTEST_SKIP() << "needs DejaVu Sans";
  EXPECT_EQ(terminal_last_faces(font_file_readable), std::vector<std::filesystem::path>{sans});
  EXPECT_TRUE(terminal_last_faces([](const std::filesystem::path&) { return false; }).empty());

  ImGui::CreateContext();
  Fonts fonts = Fonts::load(*ImGui::GetIO().Fonts, 1.0f, ToolkitDeps{});
  GlyphCache& glyphs = fonts.terminal_glyphs();
  const auto at = [](const SizedGlyph& g) { return std::pair(g.corners[0][2], g.corners[0][3]); };
  const auto replacement = at(glyphs.glyph(0xFFFD));
  for (std::uint32_t c : {0x28FFu, 0x280Bu, 0x05D0u}) {
    const SizedGlyph& g = glyphs.glyph(c);
    EXPECT_TRUE(g.visible) << std::hex << c;
    EXPECT_NE(at(g), replacement) << std::hex << c << ": not the replacement glyph";
  }
  ImGui::DestroyContext();
}

TEST(FontFamilies, AskedSizesGetTheNearestLoadedSizeAndTiesTheSmaller) {
  ImGui::CreateContext();
  Fonts fonts = Fonts::load(*ImGui::GetIO().Fonts, 1.0f, {.font_readable = only_dejavu_sans});
  // The proportional family is loaded at 10, 11, 12, 13 and 15 points.
  const struct {
    float asked;
    float loaded;
  } cases[] = {{1, 10},  {10, 10}, {11.5f, 11}, {11.6f, 12},
               {13, 13}, {14, 13}, {14.1f, 15}, {99, 15}};
  for (const auto& c : cases) {
    EXPECT_EQ(fonts.get(Family::Proportional, c.asked), fonts.get(Family::Proportional, c.loaded))
        << c.asked;
  }
  std::set<ImFont*> distinct;
  for (float size : {10.0f, 11.0f, 12.0f, 13.0f, 15.0f})
    distinct.insert(fonts.get(Family::Proportional, size));
  EXPECT_EQ(distinct.size(), 5u);
  ImGui::DestroyContext();
}

// The atlas's one-channel pixels under a glyph's texture rectangle.
std::vector<unsigned char> pixels_of(const ImFontAtlas& atlas, const ImFontGlyph& g) {
  const auto x0 = static_cast<int>(std::lround(g.U0 * atlas.TexWidth));
  const auto x1 = static_cast<int>(std::lround(g.U1 * atlas.TexWidth));
  const auto y0 = static_cast<int>(std::lround(g.V0 * atlas.TexHeight));
  const auto y1 = static_cast<int>(std::lround(g.V1 * atlas.TexHeight));
  std::vector<unsigned char> out;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) out.push_back(atlas.TexPixelsAlpha8[y * atlas.TexWidth + x]);
  return out;
}

class DeferredGlyphs : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!font_file_readable(kCjk) || !font_file_readable(kSans))
      GTEST_SKIP() << "needs DejaVu Sans and WenQuanYi Micro Hei";
    ImGui::CreateContext();
  }
  void TearDown() override {
    if (ImGui::GetCurrentContext() != nullptr) ImGui::DestroyContext();
  }
  static void build(ImFontAtlas& atlas) {
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    atlas.GetTexDataAsAlpha8(&pixels, &w, &h);
  }
  static constexpr const char* kCjk = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
  static constexpr const char* kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  static constexpr const char* kMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
  static constexpr ImWchar kSun = 0x65E5;   // 日
  static constexpr ImWchar kWord = 0x8A9E;  // 語, of Japanese but not of simplified Chinese
};

TEST_F(DeferredGlyphs, JoinsOnlyTheFontsOfNamesAndKeepsWhatTheAtlasHad) {
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  Fonts fonts = Fonts::load(atlas, 1.0f, ToolkitDeps{});
  build(atlas);
  ImFont* title = fonts.get(Family::Proportional, 13);
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->FindGlyphNoFallback(kSun), nullptr) << "not in the atlas as built";
  EXPECT_EQ(title->FindGlyphNoFallback(0x0416), nullptr) << "Ж is not either";
  EXPECT_NE(title->FindGlyphNoFallback(0x2026), nullptr) << "the program's own texts need …";
  EXPECT_FALSE(fonts.join_deferred(atlas, true)) << "nothing to join before it is started";
  const ImFontGlyph a_before = *title->FindGlyphNoFallback('A');
  const int width = atlas.TexWidth, height = atlas.TexHeight;
  const ImVec2 white_before = atlas.TexUvWhitePixel;
  const std::vector<unsigned char> before(atlas.TexPixelsAlpha8,
                                          atlas.TexPixelsAlpha8 + width * height);

  fonts.start_deferred({});
  ASSERT_TRUE(fonts.join_deferred(atlas, true));
  EXPECT_FALSE(fonts.has_deferred());
  EXPECT_EQ(fonts.get(Family::Proportional, 13), title) << "the same font, with more glyphs";
  // The atlas grew below its rows by a power of two, and no pixel that was
  // drawn before changed.
  ASSERT_EQ(atlas.TexWidth, width);
  ASSERT_GT(atlas.TexHeight, height);
  ASSERT_EQ(atlas.TexHeight % height, 0);
  const int growth = atlas.TexHeight / height;
  EXPECT_EQ(growth & (growth - 1), 0) << growth;
  EXPECT_EQ(std::memcmp(atlas.TexPixelsAlpha8, before.data(), before.size()), 0);
  const std::size_t all = static_cast<std::size_t>(width) * atlas.TexHeight;
  EXPECT_GT(std::count_if(atlas.TexPixelsAlpha8 + before.size(), atlas.TexPixelsAlpha8 + all,
                          [](unsigned char p) { return p != 0; }),
            0)
      << "the joined glyphs are below";
  // A coordinate given out before names the same texel as before, exactly:
  // a frame drawn before the join is drawn again pixel for pixel.
  EXPECT_EQ(atlas.TexUvWhitePixel.y * static_cast<float>(atlas.TexHeight),
            white_before.y * static_cast<float>(height));
  // Names and diff lines come in every size of both families, the diff's
  // in monospace.
  const struct {
    Family family;
    float points;
    bool cjk;
  } cases[] = {
      {Family::Proportional, 10, true}, {Family::Proportional, 11, true},
      {Family::Proportional, 12, true}, {Family::Proportional, 13, true},
      {Family::Proportional, 15, true}, {Family::Monospace, 11, true},
      {Family::Monospace, 12, true},    {Family::Monospace, 13, true},
      {Family::Terminal, 12, false},  // its cells come from its glyph cache
  };
  for (const auto& c : cases) {
    ImFont* font = fonts.get(c.family, c.points);
    EXPECT_EQ(font->FindGlyphNoFallback(kSun) != nullptr, c.cjk)
        << static_cast<int>(c.family) << " " << c.points;
    EXPECT_EQ(font->FindGlyphNoFallback(kWord) != nullptr, c.cjk)
        << static_cast<int>(c.family) << " " << c.points;
    EXPECT_NE(font->FindGlyphNoFallback('A'), nullptr) << c.points;
  }
  // A glyph that was there keeps its quad and its texels, and Latin text is
  // not taken over by the CJK face.
  const ImFontGlyph& a_after = *title->FindGlyphNoFallback('A');
  EXPECT_EQ(a_after.X0, a_before.X0);
  EXPECT_EQ(a_after.Y0, a_before.Y0);
  EXPECT_EQ(a_after.X1, a_before.X1);
  EXPECT_EQ(a_after.Y1, a_before.Y1);
  EXPECT_EQ(a_after.U0, a_before.U0);
  EXPECT_EQ(a_after.U1, a_before.U1);
  EXPECT_EQ(a_after.V0 * static_cast<float>(atlas.TexHeight),
            a_before.V0 * static_cast<float>(height));
  EXPECT_EQ(a_after.V1 * static_cast<float>(atlas.TexHeight),
            a_before.V1 * static_cast<float>(height));
  EXPECT_FALSE(fonts.join_deferred(atlas, true)) << "joined once";
}

// The joined glyphs look as if ImGui had built the atlas with them all, in
// each family: the CJK glyphs that the two families share are drawn once
// and placed on each font's own baseline.
TEST_F(DeferredGlyphs, JoinedGlyphsMatchThoseOfAnAtlasBuiltWithThemAll) {
  if (!font_file_readable(kMono)) GTEST_SKIP() << "needs DejaVu Sans Mono";
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  Fonts fonts = Fonts::load(atlas, 1.0f, ToolkitDeps{});
  build(atlas);
  fonts.start_deferred({});
  ASSERT_TRUE(fonts.join_deferred(atlas, true));

  // The same two faces at the same size, merged by ImGui's own builder.
  const struct {
    Family family;
    const char* face;
    std::vector<ImWchar> own;  // glyphs of the family's face itself
  } cases[] = {
      {Family::Proportional, kSans, {0x0416, 0x2603}},  // Ж ☃
      {Family::Monospace, kMono, {0x0416}},
  };
  for (const auto& c : cases) {
    ImFont* joined = fonts.get(c.family, 13);
    ImFontAtlas merged;
    ImFontConfig own;
    own.OversampleH = 2;
    own.PixelSnapH = false;
    const ImWchar own_ranges[] = {0x0020, 0x00FF, 0x0400, 0x04FF, 0x2600, 0x26FF, 0};
    ImFont* reference =
        merged.AddFontFromFileTTF(c.face, 13 * imgui_size_per_em(c.face), &own, own_ranges);
    ImFontConfig cjk;
    cjk.MergeMode = true;
    cjk.OversampleH = 1;
    cjk.PixelSnapH = false;
    const ImWchar cjk_ranges[] = {0x3042, 0x3042, 0x65E5, 0x65E5, 0x8A9E,
                                  0x8A9E, 0xFF01, 0xFF01, 0};
    merged.AddFontFromFileTTF(kCjk, 13 * imgui_size_per_em(kCjk), &cjk, cjk_ranges);
    build(merged);
    // 日 あ ！ 語 from the CJK face.
    std::vector<ImWchar> glyphs = c.own;
    glyphs.insert(glyphs.end(), {kSun, ImWchar(0x3042), ImWchar(0xFF01), kWord});
    for (const ImWchar g : glyphs) {
      const ImFontGlyph* ours = joined->FindGlyphNoFallback(g);
      const ImFontGlyph* theirs = reference->FindGlyphNoFallback(g);
      ASSERT_NE(ours, nullptr) << g;
      ASSERT_NE(theirs, nullptr) << g;
      EXPECT_FLOAT_EQ(ours->X0, theirs->X0) << g;
      EXPECT_FLOAT_EQ(ours->Y0, theirs->Y0) << g;
      EXPECT_FLOAT_EQ(ours->X1, theirs->X1) << g;
      EXPECT_FLOAT_EQ(ours->Y1, theirs->Y1) << g;
      EXPECT_FLOAT_EQ(ours->AdvanceX, theirs->AdvanceX) << g;
      EXPECT_EQ(pixels_of(atlas, *ours), pixels_of(merged, *theirs)) << g;
    }
  }
  // One drawing of the CJK glyphs at 13 points serves both families.
  const ImFontGlyph* proportional = fonts.get(Family::Proportional, 13)->FindGlyphNoFallback(kSun);
  const ImFontGlyph* monospace = fonts.get(Family::Monospace, 13)->FindGlyphNoFallback(kSun);
  EXPECT_EQ(proportional->U0, monospace->U0);
  EXPECT_EQ(proportional->V0, monospace->V0);
}

// An atlas built without the height the strip needs to join it grown (as
// `Fonts::load` builds it) refuses the strip and is left as it was built.
TEST_F(DeferredGlyphs, AnAtlasTooLowForTheStripIsLeftAsBuilt) {
  ImFontAtlas atlas;
  atlas.Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
  ImFont* font = atlas.AddFontFromFileTTF(kSans, 13.0f);
  ASSERT_NE(font, nullptr);
  build(atlas);
  const int height = atlas.TexHeight;
  const float a_top = font->FindGlyphNoFallback('A')->V0;
  static const ImWchar ideographs[] = {0x4E00, 0x5FFF, 0};
  GlyphStrip strip({{kCjk, 40.0f, ideographs, 1}}, atlas.TexWidth - atlas.TexGlyphPadding);
  ASSERT_GT(strip_fitting_rows(strip.height(), 16), height);
  ImFont* const into[] = {font};
  EXPECT_FALSE(merge_strip(atlas, strip, 16, into));
  EXPECT_EQ(atlas.TexHeight, height);
  EXPECT_EQ(font->FindGlyphNoFallback('A')->V0, a_top);
  EXPECT_EQ(font->FindGlyphNoFallback(kSun), nullptr);
}

}  // namespace
}  // namespace morv_native::ui
