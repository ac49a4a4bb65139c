// Which faces make up the font families on a given machine.
#include "ui/fonts.hpp"

#include <gtest/gtest.h>

#include <set>

namespace morv_native::ui {
namespace {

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
  Fonts fonts = Fonts::load(*ImGui::GetIO().Fonts, 2.0f, [](const std::filesystem::path& p) {
    return p.string().find("DejaVuSans.ttf") != std::string::npos;
  });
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

TEST(FontFamilies, AskedSizesGetTheNearestLoadedSizeAndTiesTheSmaller) {
  ImGui::CreateContext();
  Fonts fonts = Fonts::load(*ImGui::GetIO().Fonts, 1.0f, [](const std::filesystem::path& p) {
    return p.string().find("DejaVuSans.ttf") != std::string::npos;
  });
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

TEST(FontFamilies, CjkJoinsTheFontsOfNamesOnlyWhenTheDeferredFacesAreAdded) {
  ImGui::CreateContext();
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  Fonts fonts = Fonts::load(atlas, 1.0f, font_file_readable);
  const auto build = [&] {
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    atlas.GetTexDataAsAlpha8(&pixels, &w, &h);
  };
  build();
  const ImWchar sun = 0x65E5;
  ImFont* title = fonts.get(Family::Proportional, 13);
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->FindGlyphNoFallback(sun), nullptr) << "not before the first frame";

  ASSERT_TRUE(fonts.add_deferred(atlas));
  build();
  EXPECT_EQ(fonts.get(Family::Proportional, 13), title) << "the same font, rebuilt";
  const struct {
    Family family;
    float points;
    bool cjk;
  } cases[] = {
      {Family::Proportional, 12, true},  {Family::Proportional, 13, true},
      {Family::Proportional, 15, false}, {Family::Monospace, 12, false},
      {Family::Terminal, 12, false},  // its cells come from its glyph cache
  };
  for (const auto& c : cases) {
    ImFont* font = fonts.get(c.family, c.points);
    EXPECT_EQ(font->FindGlyphNoFallback(sun) != nullptr, c.cjk) << c.points;
    EXPECT_NE(font->FindGlyphNoFallback('A'), nullptr) << c.points;
  }
  EXPECT_FALSE(fonts.add_deferred(atlas)) << "added once";
  ImGui::DestroyContext();
}

}  // namespace
}  // namespace morv_native::ui
