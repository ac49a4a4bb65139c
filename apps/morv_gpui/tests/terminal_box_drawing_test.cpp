// Box-drawing characters and block elements as the screen shows them: side
// by side they join into unbroken lines and solid blocks, with no faint
// gap and no doubled pixel where one cell meets the next, whatever the
// cell's size in pixels (the terminal face's cell is a fraction of a pixel
// wide) and the display's scale. The painted draw list is rasterised as
// the renderer draws it (painted_picture.hpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "headless_ui.hpp"
#include "painted_picture.hpp"
#include "terminal/terminal_paint.hpp"
#include "ui/fonts.hpp"
#include "ui/glyph_writer.hpp"

namespace morv_native {
namespace {

using testing::PaintedPicture;
using testing::Rgb8;

constexpr Rgb8 kBackground{10, 20, 30};
constexpr Rgb8 kInk{230, 220, 200};

// Cells as the pane lays them out, in points, at a display scale.
struct Layout {
  const char* why;
  float scale;
  CellMetrics cell;
  ImVec2 origin;
};
const Layout kLayouts[] = {
    {"the terminal face's cell at 12 points: pens 7 or 8 pixels apart, rows taller than its "
     "glyphs",
     1.0f,
     {7.2246094f, 17.0f},
     {308.0f, 40.0f}},
    {"whole pixels", 1.0f, {8.0f, 16.0f}, {10.0f, 8.0f}},
    {"half pixels, from a corner between pixels", 1.0f, {7.5f, 15.5f}, {10.25f, 8.75f}},
    {"display scale 1.25: cells 9.03 pixels wide", 1.25f, {7.2246094f, 17.0f}, {308.0f, 40.13f}},
    {"display scale 1.5, rows a fraction of a pixel high",
     1.5f,
     {7.2246094f, 16.6f},
     {12.2f, 9.3f}},
    {"display scale 2", 2.0f, {7.2246094f, 17.0f}, {10.0f, 8.0f}},
};

std::vector<std::string> characters_of(std::string_view text) {
  std::vector<std::string> out;
  while (!text.empty()) {
    std::uint32_t c = 0;
    const std::size_t length = ui::GlyphWriter::decode(text, c);
    out.emplace_back(text.substr(0, length));
    text.remove_prefix(length);
  }
  return out;
}

int differs(Rgb8 a, Rgb8 b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

std::string where(int x, int y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

class TerminalBoxDrawing : public ::testing::Test {
 protected:
  TerminalBoxDrawing() {
    fonts_ = ui::Fonts::load(*ImGui::GetIO().Fonts, 1.0f, ui::ToolkitDeps{});
    ui_.build_fonts();
    font_ = fonts_.get(ui::Family::Terminal, 12);
  }

  static TerminalPalette palette() {
    TerminalPalette p;
    p.background = {kBackground.r, kBackground.g, kBackground.b, 255};
    p.foreground = p.bold = {kInk.r, kInk.g, kInk.b, 255};
    return p;
  }

  static morv_pty::TerminalSnapshot blank_screen(std::uint16_t rows, std::uint16_t cols) {
    morv_pty::TerminalSnapshot s;
    s.rows = rows;
    s.cols = cols;
    s.hide_cursor = true;
    s.cells.resize(static_cast<std::size_t>(rows) * cols);
    return s;
  }

  // `s` painted in `layout` (the terminal's faces at its scale) over the
  // palette's background, as the screen shows it.
  PaintedPicture paint(const morv_pty::TerminalSnapshot& s, const Layout& layout) {
    ui::GlyphCacheOptions options;
    for (const ui::FontFace& face : fonts_.terminal_faces()) options.faces.push_back(face.file);
    options.scale = layout.scale;
    ui::GlyphCache glyphs(options);
    glyphs.atlas().set_texture(kGlyphTexture);
    const float width = layout.origin.x + s.cols * layout.cell.width + 2;
    const float height = layout.origin.y + s.rows * layout.cell.height + 2;
    PaintedPicture picture(static_cast<int>(std::ceil(width * layout.scale)),
                           static_cast<int>(std::ceil(height * layout.scale)), kBackground);
    ImGui::NewFrame();
    {
      ImDrawList list(ImGui::GetDrawListSharedData());
      list._ResetForNewFrame();
      list.PushTextureID(ImGui::GetIO().Fonts->TexID);
      list.PushClipRect(ImVec2(0, 0), ImVec2(width, height));
      TerminalStyles styles;
      paint_terminal_snapshot(&list, font_, glyphs, styles, s, palette(), layout.cell,
                              layout.origin, false, 0);
      picture.draw(list, layout.scale, glyphs.atlas());
    }
    ImGui::EndFrame();
    return picture;
  }

  // The first pixel whose centre lies at or past `points`: where a fill
  // from there starts.
  static int first_pixel(float points, float scale) {
    return static_cast<int>(std::ceil(points * scale - 0.5f));
  }

  inline static const ImTextureID kGlyphTexture =
      reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(2));
  testing::HeadlessUi ui_;
  ui::Fonts fonts_;
  ImFont* font_ = nullptr;
};

// A run of characters along a row or down a column: every pixel line
// along the run that its first cell inks goes on, as one even line, to
// the run's far end (a gap or a doubled pixel at a cell boundary would
// break it), and stops there.
TEST_F(TerminalBoxDrawing, LinesRunUnbrokenAcrossCells) {
  const struct {
    const char* why;
    const char* run;
    bool down;
  } runs[] = {
      {"light, crossed and joined", "──┬─┼─┴─╥─╨─╫──", false},
      {"heavy", "━━┳━╋━┻━┿━━", false},
      {"double, with single lines off it", "══╤═╪═╧══", false},
      {"light, down", "││├┼┤╪││", true},
      {"heavy, down", "┃┃┣╋┫╂┃┃", true},
      {"double, down", "║║╟╫╢║║", true},
      {"full blocks along", "█████", false},
      {"full blocks down", "█████", true},
      {"upper halves", "▀▀▀▀▀", false},
      {"left halves", "▌▌▌▌▌", true},
      {"a shade, an even tint", "▒▒▒▒▒", false},
  };
  for (const Layout& layout : kLayouts) {
    for (const auto& r : runs) {
      const std::vector<std::string> run = characters_of(r.run);
      const auto n = static_cast<std::uint16_t>(run.size());
      // The run starts a cell in from the grid's corner.
      morv_pty::TerminalSnapshot s = r.down ? blank_screen(n + 2, 3) : blank_screen(3, n + 2);
      for (std::uint16_t i = 0; i < n; ++i) {
        const std::size_t index = r.down ? (i + 1u) * 3 + 1 : s.cols + 1u + i;
        s.cells[index].contents = run[i];
      }
      const PaintedPicture picture = paint(s, layout);
      const std::string what = std::string(layout.why) + ", " + r.why;
      // Along: the run's pixels; across: its first cell's.
      const float start =
          r.down ? layout.origin.y + layout.cell.height : layout.origin.x + layout.cell.width;
      const float step = r.down ? layout.cell.height : layout.cell.width;
      const float side =
          r.down ? layout.origin.x + layout.cell.width : layout.origin.y + layout.cell.height;
      const float side_step = r.down ? layout.cell.width : layout.cell.height;
      const int along_first = first_pixel(start, layout.scale);
      const int along_end = first_pixel(start + n * step, layout.scale);
      const int across_first = first_pixel(side, layout.scale);
      const int across_end = first_pixel(side + side_step, layout.scale);
      const int first_cell_end = first_pixel(start + step, layout.scale);
      const auto at = [&](int along, int across) {
        return r.down ? picture.at(across, along) : picture.at(along, across);
      };
      const auto point = [&](int along, int across) {
        return r.down ? where(across, along) : where(along, across);
      };
      int lines = 0;
      for (int across = across_first; across < across_end; ++across) {
        bool inked = false;
        for (int along = along_first; along < first_cell_end; ++along)
          inked = inked || at(along, across) != kBackground;
        if (!inked) continue;
        ++lines;
        const Rgb8 line = at(along_first, across);
        for (int along = along_first; along < along_end; ++along) {
          ASSERT_LE(differs(at(along, across), line), 1)
              << what << ": the line breaks at " << point(along, across);
        }
        EXPECT_EQ(at(along_first - 1, across), kBackground)
            << what << ": ink before the run at " << point(along_first - 1, across);
        EXPECT_EQ(at(along_end, across), kBackground)
            << what << ": ink after the run at " << point(along_end, across);
      }
      EXPECT_GT(lines, 0) << what;
    }
  }
}

// Block elements that fill a cell between them (▀ and ▄, the four
// quadrants): each pixel a background of their cells would fill is inked
// whole by exactly one of them, and none is inked in part or outside.
TEST_F(TerminalBoxDrawing, BlocksThatShareACellTileIt) {
  const struct {
    const char* why;
    const char* blocks;
  } sets[] = {
      {"a full block alone", "█"},
      {"upper and lower halves", "▀▄"},
      {"left and right halves", "▌▐"},
      {"an upper eighth and the lower seven", "▔▇"},
      {"a right eighth and the left seven", "▕▉"},
      {"the four quadrants", "▘▝▖▗"},
      {"two diagonal pairs of quadrants", "▚▞"},
  };
  constexpr std::uint16_t kRows = 2, kCols = 6;
  for (const Layout& layout : kLayouts) {
    morv_pty::TerminalSnapshot filled = blank_screen(kRows, kCols);
    for (morv_pty::TerminalCell& cell : filled.cells)
      cell.rendition.set_bg(morv_pty::RgbColor{kInk.r, kInk.g, kInk.b});
    const PaintedPicture reference = paint(filled, layout);
    for (const auto& set : sets) {
      std::vector<PaintedPicture> pictures;
      for (const std::string& block : characters_of(set.blocks)) {
        morv_pty::TerminalSnapshot s = blank_screen(kRows, kCols);
        for (morv_pty::TerminalCell& cell : s.cells) cell.contents = block;
        pictures.push_back(paint(s, layout));
      }
      const std::string what = std::string(layout.why) + ", " + set.why;
      for (int y = 0; y < reference.height(); ++y) {
        for (int x = 0; x < reference.width(); ++x) {
          int inked = 0;
          for (const PaintedPicture& p : pictures) {
            ASSERT_TRUE(p.at(x, y) == kInk || p.at(x, y) == kBackground)
                << what << ": a pixel inked in part at " << where(x, y);
            inked += p.at(x, y) == kInk ? 1 : 0;
          }
          ASSERT_EQ(inked, reference.at(x, y) == kInk ? 1 : 0)
              << what << ": the pixel at " << where(x, y);
        }
      }
    }
  }
}

// Boxes of each kind of line, with a line across the middle: the
// background inside each half does not reach the outside through any gap
// in its outline, at a corner or where the line across meets a side.
TEST_F(TerminalBoxDrawing, BoxesAreClosed) {
  const char* const rows[] = {
      "╭──╮┌──┐╔══╗┏━━┓╒══╕╓──╖",
      "│  │├──┤║  ║┃  ┃│  │║  ║",
      "│  ││  │╠══╣┣━━┫╞══╡╟──╢",
      "╰──╯└──┘╚══╝┗━━┛╘══╛╙──╜",
  };
  constexpr std::uint16_t kRows = 4, kCols = 24, kBoxes = 6;
  for (const Layout& layout : kLayouts) {
    morv_pty::TerminalSnapshot s = blank_screen(kRows, kCols);
    for (std::uint16_t r = 0; r < kRows; ++r) {
      const std::vector<std::string> row = characters_of(rows[r]);
      ASSERT_EQ(row.size(), kCols);
      for (std::uint16_t c = 0; c < kCols; ++c) s.cells[r * kCols + c].contents = row[c];
    }
    const PaintedPicture picture = paint(s, layout);
    // The background reachable from outside the boxes, pixel by pixel
    // through their four neighbours.
    const int w = picture.width(), h = picture.height();
    std::vector<bool> outside(static_cast<std::size_t>(w) * h, false);
    std::vector<std::pair<int, int>> todo = {{0, 0}};
    outside[0] = true;
    while (!todo.empty()) {
      const auto [x, y] = todo.back();
      todo.pop_back();
      for (const auto& [dx, dy] :
           {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
        const int nx = x + dx, ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
        const std::size_t i = static_cast<std::size_t>(ny) * w + nx;
        if (outside[i] || picture.at(nx, ny) != kBackground) continue;
        outside[i] = true;
        todo.push_back({nx, ny});
      }
    }
    // Two points inside each box: above its middle line, and below it.
    for (int box = 0; box < kBoxes; ++box) {
      for (const float row : {1.25f, 2.75f}) {
        const float x = layout.origin.x + (box * 4 + 1.5f) * layout.cell.width;
        const float y = layout.origin.y + row * layout.cell.height;
        const int px = static_cast<int>(x * layout.scale), py = static_cast<int>(y * layout.scale);
        ASSERT_EQ(picture.at(px, py), kBackground) << layout.why << ", box " << box;
        EXPECT_FALSE(outside[static_cast<std::size_t>(py) * w + px])
            << layout.why << ": box " << box << " is open at " << where(px, py);
      }
    }
  }
}

}  // namespace
}  // namespace morv_native
