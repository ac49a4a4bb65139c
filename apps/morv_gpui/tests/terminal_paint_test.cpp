// How a snapshot is painted: the grid the pane asks for, each cell's
// colours, rows as runs of one style, and the cursor.
#include "terminal_paint.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

namespace morv_native {
namespace {

using morv_pty::CellColor;
using morv_pty::DefaultColor;
using morv_pty::IndexedColor;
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
    EXPECT_EQ(text_colour(c.colour, p), c.text) << c.colour.index();
    EXPECT_EQ(background_colour(c.colour, p), c.background) << c.colour.index();
  }
}

TEST(TerminalPaint, BoldBrightensOnlyDefaultAndTheFirstEightThenInverseSwaps) {
  const TerminalPalette p = test_palette();
  struct Case {
    const char* name;
    TerminalCell cell;
    PaletteColor fg, bg;
  };
  const auto cell = [](CellColor fg, CellColor bg, bool bold, bool inverse) {
    TerminalCell c;
    c.fg = fg;
    c.bg = bg;
    c.bold = bold;
    c.inverse = inverse;
    return c;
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

TEST(TerminalPaint, RowsMergeCellsOfOneStyleAndSkipRightHalves) {
  const TerminalPalette p = test_palette();
  morv_pty::TerminalSnapshot s;
  s.rows = 2;
  s.cols = 6;
  s.cells.resize(11);  // one cell short of the grid
  const char* texts[] = {"a", "", "日", "", "b", "c"};
  for (int i = 0; i < 6; ++i) s.cells[i].contents = texts[i];
  s.cells[3].wide_continuation = true;
  s.cells[4].underline = true;
  s.cells[5].underline = true;
  s.cells[6].contents = "x";

  const std::vector<TextRun> row0 = row_runs(s, 0, p);
  ASSERT_EQ(row0.size(), 2u);
  EXPECT_EQ(row0[0].text, "a 日");
  EXPECT_EQ(row0[0].first_col, 0);
  EXPECT_EQ(row0[1].text, "bc");
  EXPECT_EQ(row0[1].first_col, 4);
  EXPECT_TRUE(row0[1].style.underline);

  const std::vector<TextRun> row1 = row_runs(s, 1, p);
  ASSERT_EQ(row1.size(), 1u);
  EXPECT_EQ(row1[0].text, "x    ") << "cells past the list are left out";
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
