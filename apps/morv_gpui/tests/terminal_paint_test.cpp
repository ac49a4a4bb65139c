// How a snapshot is painted: the grid the pane asks for, each cell's
// colours, its glyphs and background in the draw list, and the cursor.
#include "terminal/terminal_paint.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app_fixture.hpp"
#include "ui/box_drawing.hpp"
#include "ui/fonts.hpp"
#include "ui/text.hpp"

namespace morv_native {
namespace {

using morv_pty::CellColor;
using morv_pty::DefaultColor;
using morv_pty::IndexedColor;
using morv_pty::Rendition;
using morv_pty::RgbColor;
using morv_pty::TerminalCell;

std::pair<float, float> xy(ImVec2 v) { return {v.x, v.y}; }

TerminalPalette test_palette() {
  TerminalPalette p;
  for (std::uint8_t i = 0; i < 16; ++i) p.ansi[i] = {i, 0, 0, 255};
  p.background = {1, 2, 3, 255};
  p.foreground = {200, 201, 202, 255};
  p.bold = {250, 250, 250, 255};
  p.cursor = {100, 200, 255, 255};
  return p;
}

TEST(TerminalPaint, GridSizeIsWholeCellsWithinItsLimits) {
  const CellMetrics m{8, 16};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    ImVec2 inner;
    GridSize grid;
  };
  const Case cases[] = {
      {{800, 480}, {100, 30}},      {{807.9f, 495.9f}, {100, 30}}, {{0, 0}, {20, 5}},
      {{-40, -12}, {20, 5}},        {{nan, nan}, {20, 5}},         {{100000, 100000}, {240, 120}},
      {{1e12f, 1e12f}, {240, 120}},
  };
  for (const Case& c : cases) {
    const GridSize g = terminal_grid_size(c.inner, m);
    EXPECT_EQ(g.cols, c.grid.cols) << c.inner.x;
    EXPECT_EQ(g.rows, c.grid.rows) << c.inner.y;
  }
}

TEST(TerminalPaint, ColourMapping) {
  const TerminalPalette p = test_palette();
  struct Case {
    CellColor colour;
    PaletteColor text, background;
  };
  const Case cases[] = {
      {DefaultColor{}, p.foreground, p.background},
      {IndexedColor{0}, p.ansi[0], p.ansi[0]},
      {IndexedColor{15}, p.ansi[15], p.ansi[15]},
      {IndexedColor{16}, {0, 0, 0, 255}, {0, 0, 0, 255}},
      {IndexedColor{17}, {0, 0, 95, 255}, {0, 0, 95, 255}},
      {IndexedColor{16 + 36 * 2 + 6 * 3 + 4}, {135, 175, 215, 255}, {135, 175, 215, 255}},
      {IndexedColor{231}, {255, 255, 255, 255}, {255, 255, 255, 255}},
      {IndexedColor{232}, {8, 8, 8, 255}, {8, 8, 8, 255}},
      {IndexedColor{255}, {238, 238, 238, 255}, {238, 238, 238, 255}},
      {RgbColor{9, 8, 7}, {9, 8, 7, 255}, {9, 8, 7, 255}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text_colour(c.colour, p), c.text) << ::testing::PrintToString(c.colour);
    EXPECT_EQ(background_colour(c.colour, p), c.background) << ::testing::PrintToString(c.colour);
  }
}

TEST(TerminalPaint, BoldBrightensOnlyDefaultAndTheFirstEightThenInverseSwaps) {
  const TerminalPalette p = test_palette();
  struct Case {
    const char* name;
    Rendition cell;
    PaletteColor fg, bg;
  };
  const auto cell = [](CellColor fg, CellColor bg, bool bold, bool inverse) {
    Rendition r(fg, bg);
    if (bold) r.set(Rendition::kBold);
    if (inverse) r.set(Rendition::kInverse);
    return r;
  };
  const Case cases[] = {
      {"bold red", cell(IndexedColor{1}, DefaultColor{}, true, false), p.ansi[9], p.background},
      {"bold default", cell(DefaultColor{}, DefaultColor{}, true, false), p.bold, p.background},
      {"bold bright", cell(IndexedColor{9}, DefaultColor{}, true, false), p.ansi[9], p.background},
      {"bold cube",
       cell(IndexedColor{17}, DefaultColor{}, true, false),
       {0, 0, 95, 255},
       p.background},
      {"bold rgb",
       cell(RgbColor{1, 1, 1}, DefaultColor{}, true, false),
       {1, 1, 1, 255},
       p.background},
      {"inverse default", cell(DefaultColor{}, DefaultColor{}, false, true), p.background,
       p.foreground},
      {"bold inverse", cell(IndexedColor{2}, IndexedColor{4}, true, true), p.ansi[4], p.ansi[10]},
  };
  for (const Case& c : cases) {
    const CellStyle s = cell_style(c.cell, p);
    EXPECT_EQ(s.fg, c.fg) << c.name;
    EXPECT_EQ(s.bg, c.bg) << c.name;
  }
}

TEST(TerminalPaint, FaintMixesHalfwayTowardTheBackgroundAndConcealTakesIt) {
  const TerminalPalette p = test_palette();  // foreground 200,201,202; background 1,2,3
  struct Case {
    const char* name;
    CellColor fg, bg;
    Rendition::Attrs attrs;
    PaletteColor text;
  };
  const Case cases[] = {
      {"faint default", DefaultColor{}, DefaultColor{}, Rendition::kDim, {101, 102, 103, 255}},
      {"faint red on blue", IndexedColor{1}, IndexedColor{4}, Rendition::kDim, {3, 0, 0, 255}},
      {"faint inverse mixes toward the swapped background",
       DefaultColor{},
       DefaultColor{},
       Rendition::kDim | Rendition::kInverse,
       {101, 102, 103, 255}},
      {"faint bold starts from the bold colour",
       DefaultColor{},
       DefaultColor{},
       Rendition::kDim | Rendition::kBold,
       {126, 126, 127, 255}},
      {"concealed", RgbColor{9, 9, 9}, IndexedColor{4}, Rendition::kConceal, p.ansi[4]},
      {"concealed inverse", DefaultColor{}, DefaultColor{},
       Rendition::kConceal | Rendition::kInverse, p.foreground},
  };
  for (const Case& c : cases) {
    const Rendition cell(c.fg, c.bg, c.attrs);
    const CellStyle style = cell_style(cell, p);
    EXPECT_EQ(style.fg, c.text) << c.name;
    Rendition plain = cell;
    plain.clear(Rendition::kDim | Rendition::kConceal);
    EXPECT_EQ(style.bg, cell_style(plain, p).bg) << c.name << ": the background stays";
  }
}

// Paints into a window's draw list in a frame of a window-less ImGui
// context with the application's fonts.
class TerminalPaintDraw : public ::testing::Test {
 protected:
  TerminalPaintDraw() {
    fonts_ = ui::Fonts::load(*ImGui::GetIO().Fonts, 1.0f, ui::ToolkitDeps{});
    ui_.build_fonts();
    font_ = fonts_.get(ui::Family::Terminal, 12);
    metrics_ = cell_metrics(font_);
    glyphs().atlas().set_texture(kGlyphTexture);
  }

  // The vertices `body` adds to a fresh draw list of the frame.
  template <class F>
  std::vector<ImDrawVert> draw(F&& body) {
    ImGui::NewFrame();
    ImDrawList list(ImGui::GetDrawListSharedData());
    list._ResetForNewFrame();
    list.PushTextureID(ImGui::GetIO().Fonts->TexID);
    list.PushClipRect(ImVec2(0, 0), ImVec2(1080, 720));
    body(&list);
    ImGui::EndFrame();
    return {list.VtxBuffer.begin(), list.VtxBuffer.end()};
  }

  ui::GlyphCache& glyphs() { return fonts_.terminal_glyphs(); }
  inline static const ImTextureID kGlyphTexture =
      reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(2));

  // A screen of blank cells, the cursor hidden.
  static morv_pty::TerminalSnapshot blank_screen(std::uint16_t rows, std::uint16_t cols) {
    morv_pty::TerminalSnapshot s;
    s.rows = rows;
    s.cols = cols;
    s.hide_cursor = true;
    s.cells.resize(static_cast<std::size_t>(rows) * cols);
    return s;
  }

  // Paints `s` with the fixture's font and styles.
  void paint(ImDrawList* list, const morv_pty::TerminalSnapshot& s, const TerminalPalette& p,
             ImVec2 origin) {
    paint_terminal_snapshot(list, font_, glyphs(), styles_, s, p, metrics_, origin, false, 0);
  }

  static bool textured(const ImDrawVert& v) {
    const ImVec2 white = ImGui::GetDrawListSharedData()->TexUvWhitePixel;
    return v.uv.x != white.x || v.uv.y != white.y;
  }

  testing::HeadlessUi ui_;
  ui::Fonts fonts_;
  TerminalStyles styles_;
  ImFont* font_ = nullptr;
  CellMetrics metrics_;
};

TEST_F(TerminalPaintDraw, GlyphsSitOnTheirCellsInTheirColours) {
  const TerminalPalette p = test_palette();
  morv_pty::TerminalSnapshot s;
  s.rows = 2;
  s.cols = 8;
  s.hide_cursor = true;
  s.cells.resize(15);  // one cell short of the grid
  const auto put = [&](int i, const char* text) -> TerminalCell& {
    s.cells[i].contents = text;
    return s.cells[i];
  };
  put(0, "a");
  put(1, "b").rendition.set(Rendition::kBold);
  s.cells[1].rendition.set_fg(IndexedColor{1});
  put(2, "日").rendition.set_bg(IndexedColor{4});
  put(3, "X").wide_continuation = true;  // covered by the character before it
  s.cells[3].rendition.set_bg(IndexedColor{4});
  put(4, "x").rendition.set(Rendition::kInverse);
  put(5, "").rendition.set_bg(IndexedColor{4});
  for (int i : {6, 7}) {
    put(i, "").rendition.set(Rendition::kUnderline);
    s.cells[i].rendition.set_fg(RgbColor{9, 8, 7});
  }
  put(8, "\xF0\x9F\x9A\x80");  // U+1F680, from the colour emoji face
  put(9, "").wide_continuation = true;
  put(10, "e\xCC\x81");  // with a combining accent
  put(11, "\xE2\x94\x80").rendition.set_fg(IndexedColor{2});
  put(12, "f").rendition.set(Rendition::kItalic);
  put(13, "q").rendition.set_fg(RgbColor{1, 2, 250});
  put(14, "e\xCC\x81").rendition.set(Rendition::kItalic);  // italic, with a combining accent

  const ImVec2 origin(20.5f, 30.25f);
  const std::vector<ImDrawVert> painted =
      draw([&](ImDrawList* list) { paint(list, s, p, origin); });

  // Each cell's glyphs from the glyph cache, pen on the cell's column (a
  // wide character centred on its two), marks ending where their base
  // ends, in the colour the cell should have; the emoji untinted; italic
  // cells from the italic glyphs; the box-drawing line over its cell's
  // pixels.
  struct Expected {
    int index;
    PaletteColor colour;
  };
  const PaletteColor untinted{255, 255, 255, 255};
  const Expected expected[] = {
      {0, p.foreground},      {1, p.ansi[9]},     {2, p.foreground}, {4, p.background},
      {8, untinted},          {10, p.foreground}, {11, p.ansi[2]},   {12, p.foreground},
      {13, {1, 2, 250, 255}}, {14, p.foreground},
  };
  const float pen_y_offset = std::max(0.0f, (metrics_.height - ui::line_height(font_)) * 0.5f);
  std::vector<ImDrawVert> reference;
  for (const Expected& e : expected) {
    const int row = e.index / s.cols, col = e.index % s.cols;
    std::string_view text = s.cells[e.index].contents;
    const ui::Slant slant =
        s.cells[e.index].rendition.has(Rendition::kItalic) ? ui::Slant::Italic : ui::Slant::Upright;
    std::vector<const ui::SizedGlyph*> cluster;
    while (!text.empty()) {
      std::uint32_t c = 0;
      text.remove_prefix(ui::GlyphWriter::decode(text, c));
      cluster.push_back(&glyphs().glyph(c, slant));
    }
    float x = origin.x + col * metrics_.width;
    if (e.index + 1 < static_cast<int>(s.cells.size()) && s.cells[e.index + 1].wide_continuation)
      x += std::max(0.0f, 2 * metrics_.width - cluster.front()->advance) * 0.5f;
    x = std::floor(x);
    float y = std::floor(origin.y + row * metrics_.height + pen_y_offset);
    std::uint32_t first = 0;
    ui::GlyphWriter::decode(s.cells[e.index].contents, first);
    if (ui::drawn_to_cell(first)) {
      // The pixels whose centres lie in the cell (a point is a pixel here).
      const auto pixel = [](float points) { return std::ceil(points - 0.5f); };
      const float left = pixel(origin.x + col * metrics_.width);
      const float top = pixel(origin.y + row * metrics_.height);
      const float right = pixel(origin.x + (col + 1) * metrics_.width);
      const float bottom = pixel(origin.y + (row + 1) * metrics_.height);
      cluster = {&glyphs().cell_glyph(first, static_cast<int>(right - left),
                                      static_cast<int>(bottom - top))};
      x = left;
      y = top;
    }
    const float base_end = x + cluster.front()->advance;
    for (std::size_t k = 0; k < cluster.size(); ++k) {
      const ui::SizedGlyph* g = cluster[k];
      if (k > 0) x = base_end - g->advance;
      for (const ui::Float4& corner : g->corners) {
        ImDrawVert v;
        v.pos = ImVec2(corner[0] + x, corner[1] + y);
        v.uv = ImVec2(corner[2], corner[3]);
        v.col = ui::to_imgui(to_colour32(e.colour));
        if (g->visible) reference.push_back(v);
      }
    }
  }
  const ImU32 line_colour = IM_COL32(9, 8, 7, 255);
  std::vector<ImDrawVert> glyphs;
  for (const ImDrawVert& v : painted) {
    if (textured(v) && (v.col & IM_COL32_A_MASK) != 0 && v.col != line_colour) glyphs.push_back(v);
  }
  ASSERT_EQ(glyphs.size(), reference.size());
  ASSERT_GT(reference.size(), 4u * 7);
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    EXPECT_NEAR(glyphs[i].pos.x, reference[i].pos.x, 1e-3) << i;
    EXPECT_NEAR(glyphs[i].pos.y, reference[i].pos.y, 1e-3) << i;
    EXPECT_EQ(xy(glyphs[i].uv), xy(reference[i].uv)) << i;
    EXPECT_EQ(glyphs[i].col, reference[i].col) << i;
  }

  // Backgrounds: the wide character's two cells and the empty cell in ANSI
  // 4, the inverse cell in the foreground colour; nothing else is filled.
  const auto columns_of = [&](ImU32 colour) {
    std::set<float> xs, ys;
    for (const ImDrawVert& v : painted) {
      if (!textured(v) && v.col == colour) {
        xs.insert(v.pos.x);
        ys.insert(v.pos.y);
      }
    }
    return std::pair{xs, ys};
  };
  const auto x_at = [&](int col) { return origin.x + col * metrics_.width; };
  const auto [blue_x, blue_y] = columns_of(ui::to_imgui(to_colour32(p.ansi[4])));
  EXPECT_EQ(blue_x, (std::set<float>{x_at(2), x_at(4), x_at(5), x_at(6)}));
  EXPECT_EQ(blue_y, (std::set<float>{origin.y, origin.y + metrics_.height}));
  const auto [inverse_x, inverse_y] = columns_of(ui::to_imgui(to_colour32(p.foreground)));
  EXPECT_EQ(inverse_x, (std::set<float>{x_at(4), x_at(5)}));

  // The two underlined cells share one line one point above their foot.
  std::optional<ImRect> line;
  for (const ImDrawVert& v : painted) {
    if (v.col != line_colour) continue;
    if (!line) line = ImRect(v.pos, v.pos);
    line->Add(v.pos);
  }
  ASSERT_TRUE(line);
  EXPECT_NEAR(line->Min.x, x_at(6), 1.0f);
  EXPECT_NEAR(line->Max.x, x_at(8), 1.0f);
  EXPECT_NEAR(line->GetCenter().y, origin.y + metrics_.height - 1.0f, 1.0f);
}

TEST_F(TerminalPaintDraw, WideCharactersKeepTheGridAndRowsOutsideTheClipAreSkipped) {
  const TerminalPalette p = test_palette();
  morv_pty::TerminalSnapshot s = blank_screen(3, 6);
  // Row 0: three double-width characters; row 1: six narrow ones, so each
  // pair of narrow cells lines up under one wide character. Row 2 lies
  // below the clip rectangle.
  for (int i = 0; i < 6; i += 2) {
    s.cells[i].contents = "日";
    s.cells[i + 1].wide_continuation = true;
  }
  for (int i = 6; i < 18; ++i) s.cells[i].contents = "m";
  const ImVec2 origin(0, 0);
  const std::vector<ImDrawVert> painted = draw([&](ImDrawList* list) {
    list->PushClipRect(ImVec2(0, 0), ImVec2(1080, 2 * metrics_.height - 1), true);
    paint(list, s, p, origin);
    list->PopClipRect();
  });
  ASSERT_EQ(painted.size(), 4u * 9) << "three wide glyphs and six narrow ones";
  // Pens sit on whole pixels: a glyph is at most one pixel left of its
  // column, however far along the row.
  for (int g = 0; g < 3; ++g) {
    const float wide_centre = (painted[g * 4].pos.x + painted[g * 4 + 1].pos.x) / 2;
    EXPECT_NEAR(wide_centre, (2 * g + 1) * metrics_.width, 1.0f) << g;
  }
  const float first_narrow = painted[3 * 4].pos.x;
  for (int col = 1; col < 6; ++col) {
    EXPECT_NEAR(painted[(3 + col) * 4].pos.x - first_narrow, col * metrics_.width, 1.0f) << col;
  }
}

TEST_F(TerminalPaintDraw, GlyphsWhollyLeftOrRightOfTheClipAreSkipped) {
  // A pane narrower than its grid: only the columns the clip rectangle
  // reaches into draw their glyphs.
  const TerminalPalette p = test_palette();
  morv_pty::TerminalSnapshot s = blank_screen(1, 10);
  for (auto& cell : s.cells) cell.contents = "m";
  const float w = metrics_.width;
  const std::vector<ImDrawVert> painted = draw([&](ImDrawList* list) {
    list->PushClipRect(ImVec2(2.5f * w, 0), ImVec2(6.5f * w, 100), true);
    paint(list, s, p, ImVec2(0, 0));
    list->PopClipRect();
  });
  ASSERT_EQ(painted.size(), 4u * 5) << "columns 2 to 6";
  EXPECT_NEAR(painted[0].pos.x, 2 * w, 1.0f);
  EXPECT_NEAR(painted[4 * 4].pos.x, 6 * w, 1.0f);
}

TEST_F(TerminalPaintDraw, KeptStylesFollowAChangeOfPalette) {
  morv_pty::TerminalSnapshot s = blank_screen(1, 2);
  s.cells[0].contents = "a";
  s.cells[1].contents = "b";
  s.cells[1].rendition.set_fg(IndexedColor{1});
  TerminalPalette p = test_palette();
  const auto colours = [&] {
    const std::vector<ImDrawVert> painted =
        draw([&](ImDrawList* list) { paint(list, s, p, ImVec2(0, 0)); });
    std::vector<ImU32> seen;
    for (const ImDrawVert& v : painted) {
      if (textured(v)) seen.push_back(v.col);
    }
    return seen;
  };
  // Four vertices of "a" in the foreground, four of "b" in ANSI 1.
  const auto expected = [&] {
    std::vector<ImU32> v(4, ui::to_imgui(to_colour32(p.foreground)));
    v.insert(v.end(), 4, ui::to_imgui(to_colour32(p.ansi[1])));
    return v;
  };
  EXPECT_EQ(colours(), expected());
  p.foreground = {1, 2, 3, 255};
  p.ansi[1] = {4, 5, 6, 255};
  EXPECT_EQ(colours(), expected());
}

TEST_F(TerminalPaintDraw, ReverseVideoSwapsTheDefaultsAndStrikethroughCrossesTheCells) {
  const TerminalPalette p = test_palette();
  morv_pty::TerminalSnapshot s = blank_screen(2, 4);
  s.reverse_video = true;
  for (int i : {0, 1}) {  // blanks: only the line has their colour
    s.cells[i].rendition.set_fg(RgbColor{9, 8, 7});
    s.cells[i].rendition.set(Rendition::kStrikethrough);
  }
  s.cells[2].contents = "t";
  s.cells[3].contents = "r";
  s.cells[3].rendition.set_fg(IndexedColor{1});
  const ImVec2 origin(10, 20);
  const std::vector<ImDrawVert> painted =
      draw([&](ImDrawList* list) { paint(list, s, p, origin); });
  const auto box_of = [&](PaletteColor colour, bool glyphs) {
    std::optional<ImRect> box;
    for (const ImDrawVert& v : painted) {
      if (textured(v) != glyphs || v.col != ui::to_imgui(to_colour32(colour))) continue;
      if (!box) box = ImRect(v.pos, v.pos);
      box->Add(v.pos);
    }
    return box;
  };
  // The whole grid in the palette's foreground, the default text in its
  // background; a colour the program chose stays.
  const auto fill = box_of(p.foreground, false);
  ASSERT_TRUE(fill);
  EXPECT_EQ(xy(fill->Min), xy(origin));
  EXPECT_EQ(xy(fill->Max),
            xy(ImVec2(origin.x + 4 * metrics_.width, origin.y + 2 * metrics_.height)));
  const auto text = box_of(p.background, true);
  ASSERT_TRUE(text);
  EXPECT_GT(text->Min.x, origin.x + 2 * metrics_.width - 1.0f) << "t";
  EXPECT_LT(text->Max.x, origin.x + 3 * metrics_.width + 1.0f) << "t";
  EXPECT_TRUE(box_of(p.ansi[1], true));
  // One line through the middle of the two struck cells, in their text colour.
  std::optional<ImRect> line;
  for (const ImDrawVert& v : painted) {
    if (v.col != IM_COL32(9, 8, 7, 255)) continue;
    if (!line) line = ImRect(v.pos, v.pos);
    line->Add(v.pos);
  }
  ASSERT_TRUE(line);
  EXPECT_NEAR(line->Min.x, origin.x, 1.0f);
  EXPECT_NEAR(line->Max.x, origin.x + 2 * metrics_.width, 1.0f);
  EXPECT_NEAR(line->GetCenter().y, origin.y + metrics_.height * 0.5f, 1.5f);
}

TEST_F(TerminalPaintDraw, AJoinedEmojiOrAFlagIsOneGlyphAndOneTheFaceLacksItsFirstMember) {
  const TerminalPalette p = test_palette();
  morv_pty::TerminalSnapshot s = blank_screen(1, 12);
  const std::string technologist = "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB";
  const std::string rockets = "\xF0\x9F\x9A\x80\xE2\x80\x8D\xF0\x9F\x9A\x80";
  // Longer than a cell holds: the snapshot keeps it beside the cells.
  const std::string family =
      "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7\xE2\x80"
      "\x8D\xF0\x9F\x91\xA6";
  const std::string u = "\xF0\x9F\x87\xBA", s_ = "\xF0\x9F\x87\xB8";
  const std::string j = "\xF0\x9F\x87\xAF", p_ = "\xF0\x9F\x87\xB5";
  s.cells[0].contents = technologist;
  // A flag's letters each in a narrow cell, as the screen keeps them.
  s.cells[2].contents = u;
  s.cells[3].contents = s_;
  s.cells[4].contents = rockets;
  s.long_texts = family;
  s.cells[6].contents = morv_pty::CellText::long_text(family, 0);
  // Three letters: a flag, then one left over.
  s.cells[8].contents = j;
  s.cells[9].contents = p_;
  s.cells[10].contents = u;
  for (int col : {1, 5, 7}) s.cells[col].wide_continuation = true;
  const std::vector<ImDrawVert> painted =
      draw([&](ImDrawList* list) { paint(list, s, p, ImVec2(0, 0)); });
  struct Expected {
    const char* what;
    const ui::SizedGlyph* glyph;
    int centre_col;  // the column its picture is centred on
  };
  const Expected expected[] = {
      {"woman, joiner, laptop", glyphs().cluster(technologist), 1},
      {"the flag US", glyphs().cluster(u + s_), 3},
      {"rocket, joiner, rocket: the first rocket", &glyphs().glyph(0x1F680), 5},
      {"a family of four", glyphs().cluster(family), 7},
      {"the flag JP", glyphs().cluster(j + p_), 9},
      {"a letter left over", &glyphs().glyph(0x1F1FA), 11},
  };
  ASSERT_EQ(painted.size(), 4u * std::size(expected)) << "one glyph each";
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const Expected& e = expected[i];
    ASSERT_NE(e.glyph, nullptr) << e.what;
    EXPECT_EQ(xy(painted[i * 4].uv), xy(ImVec2(e.glyph->corners[0][2], e.glyph->corners[0][3])))
        << e.what;
    // The pen and the picture in its box each on a whole pixel.
    const float centre = (painted[i * 4].pos.x + painted[i * 4 + 1].pos.x) / 2;
    EXPECT_NEAR(centre, e.centre_col * metrics_.width, 2.0f) << e.what;
  }
}

// DejaVu Sans Mono's accents are a cell wide, drawn from the letter's own
// pen; DejaVu Sans's have no width and hang back from the pen after it.
// Either way the accent sits on its letter, not in the next cell (where
// "é" once read as "e´").
TEST_F(TerminalPaintDraw, AnAccentSitsOnItsLetter) {
  const struct {
    const char* why;
    const char* text;
  } cases[] = {
      {"an accent of the monospace face", "e\xCC\x81"},
      {"two of them", "a\xCC\x81\xCC\x88"},
      // A right arrow above, which would fall left of the cell if drawn from
      // the letter's pen.
      {"one of no width, from the last resort face", "a\xE2\x83\x97"},
  };
  const TerminalPalette p = test_palette();
  for (const auto& c : cases) {
    morv_pty::TerminalSnapshot s = blank_screen(1, 5);
    s.cells[2].contents = c.text;
    const std::vector<ImDrawVert> painted =
        draw([&](ImDrawList* list) { paint(list, s, p, ImVec2(0, 0)); });
    ASSERT_GE(painted.size(), 8u) << c.why << ": the letter and its accents";
    const float left = 2 * metrics_.width, right = 3 * metrics_.width;
    for (std::size_t quad = 1; quad < painted.size() / 4; ++quad) {
      float x0 = painted[quad * 4].pos.x, x1 = x0;
      for (int k = 0; k < 4; ++k) {
        x0 = std::min(x0, painted[quad * 4 + k].pos.x);
        x1 = std::max(x1, painted[quad * 4 + k].pos.x);
      }
      EXPECT_GE(x0, left - 1.0f) << c.why << ", accent " << quad;
      EXPECT_LE(x1, right + 1.0f) << c.why << ", accent " << quad;
    }
  }
}

TEST_F(TerminalPaintDraw, EveryMarkOfAFullRowIsDrawn) {
  // A row whose every cell holds a letter and two accents draws three
  // glyphs a cell, each mark on its base, and the row after it is whole.
  const TerminalPalette p = test_palette();
  morv_pty::TerminalSnapshot s = blank_screen(2, 5);
  for (int i = 0; i < 5; ++i) s.cells[i].contents = "a\xCC\x81\xCC\x88";  // a, acute, diaeresis
  for (int i = 5; i < 10; ++i) s.cells[i].contents = "m";
  const std::vector<ImDrawVert> painted =
      draw([&](ImDrawList* list) { paint(list, s, p, ImVec2(0, 0)); });
  ASSERT_EQ(painted.size(), 4u * (5 * 3 + 5));
  for (int col = 0; col < 5; ++col) {
    const float base = painted[col * 3 * 4].pos.x;
    EXPECT_NEAR(base, col * metrics_.width, 1.0f) << col;
    EXPECT_GE(painted[(col * 3 + 1) * 4].pos.x, base) << col;
  }
  EXPECT_NEAR(painted[15 * 4 + 4 * 4].pos.x - painted[15 * 4].pos.x, 4 * metrics_.width, 1.0f);
}

TEST(TerminalPaint, CursorBlinksWithFocusAndDimsWithout) {
  const TerminalPalette p = test_palette();
  morv_pty::TerminalSnapshot s;
  s.rows = 5;
  s.cols = 20;
  s.cursor_row = 2;
  s.cursor_col = 3;
  const CellMetrics m{8, 16};
  const ImVec2 origin(10, 20);

  const auto block = cursor_mark(s, p, m, origin, true, 0.2);
  ASSERT_TRUE(block);
  EXPECT_TRUE(block->block);
  EXPECT_EQ(xy(block->rect.Min), xy(ImVec2(34, 52)));
  EXPECT_EQ(xy(block->rect.Max), xy(ImVec2(42, 68)));
  EXPECT_EQ(block->colour, (ui::Color32{42, 84, 107, 107}));

  const auto line = cursor_mark(s, p, m, origin, true, 0.7);
  ASSERT_TRUE(line);
  EXPECT_FALSE(line->block);
  EXPECT_EQ(xy(line->rect.Min), xy(ImVec2(34, 67)));
  EXPECT_EQ(xy(line->rect.Max), xy(ImVec2(42, 67)));
  EXPECT_EQ(line->colour, (ui::Color32{100, 200, 255, 255}));

  EXPECT_TRUE(cursor_mark(s, p, m, origin, true, 1.1)->block) << "the blink repeats";
  const auto dim = cursor_mark(s, p, m, origin, false, 0.2);
  ASSERT_TRUE(dim);
  EXPECT_FALSE(dim->block);
  EXPECT_EQ(dim->colour, (ui::Color32{55, 110, 140, 140}));

  s.hide_cursor = true;
  EXPECT_FALSE(cursor_mark(s, p, m, origin, true, 0.2));
  s.hide_cursor = false;
  s.cursor_row = 5;
  EXPECT_FALSE(cursor_mark(s, p, m, origin, true, 0.2));
  s.cursor_row = 0;
  s.cursor_col = 20;
  EXPECT_FALSE(cursor_mark(s, p, m, origin, true, 0.2));
}

}  // namespace
}  // namespace morv_native
