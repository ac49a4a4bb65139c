// Painting a terminal snapshot: the grid the pane asks the pseudo-terminal
// for, each cell's colours, the cells' glyphs and backgrounds, and the
// cursor.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "morv_pty/terminal_snapshot.hpp"
#include "terminal/terminal_palette.hpp"
#include "ui/colour.hpp"
#include "ui/glyph_cache.hpp"
#include "ui/glyph_writer.hpp"

namespace morv_native {

struct CellMetrics {
  float width = 6.0f;
  float height = 15.0f;
};

// From the terminal font: the advance of "M" (at least 6) and its row
// height plus 2 (at least 15).
CellMetrics cell_metrics(const ImFont* font);

struct GridSize {
  std::uint16_t cols = 0;
  std::uint16_t rows = 0;
  bool operator==(const GridSize&) const = default;
};

// How many whole cells fit in `inner`, kept within 20..240 columns and
// 5..120 rows.
GridSize terminal_grid_size(ImVec2 inner, CellMetrics metrics);

PaletteColor text_colour(const morv_pty::CellColor& colour, const TerminalPalette& palette);
PaletteColor background_colour(const morv_pty::CellColor& colour, const TerminalPalette& palette);

struct CellStyle {
  PaletteColor fg;
  PaletteColor bg;
  bool italic = false;
  bool underline = false;
  bool strikethrough = false;
  bool operator==(const CellStyle&) const = default;
};

// The colours a cell of `rendition` is painted in: bold and inverse
// applied, then faint text mixed halfway toward its background and
// concealed text drawn in it.
CellStyle cell_style(const morv_pty::Rendition& rendition, const TerminalPalette& palette);

ui::Color32 to_colour32(PaletteColor colour);

// The cursor as it is drawn: a block over the cell or a line at its foot.
struct CursorMark {
  ImRect rect;
  ui::Color32 colour;
  bool block = false;
};

// None when the cursor is hidden or outside the grid.
std::optional<CursorMark> cursor_mark(const morv_pty::TerminalSnapshot& snapshot,
                                      const TerminalPalette& palette, CellMetrics metrics,
                                      ImVec2 origin, bool focused, double time);

// A cell's style as it is drawn.
struct DrawnStyle {
  std::uint64_t key = ~std::uint64_t{0};  // no rendition's key
  ImU32 fg = 0;
  ImU32 bg = 0;
  bool pane_background = true;  // nothing to fill
  ui::Slant slant = ui::Slant::Upright;
  bool underline = false;
  bool strikethrough = false;
};

// The drawn styles of the renditions a terminal has shown, kept from frame
// to frame for one palette: a screen uses a handful of them, and the
// painter asks where the rendition changes.
class TerminalStyles {
 public:
  // Forgets every style unless they were made for `palette`.
  void use(const TerminalPalette& palette);
  // The style of `rendition` in the palette last used.
  const DrawnStyle& of(const morv_pty::Rendition& rendition);

 private:
  static constexpr int kSlotBits = 9;
  std::optional<TerminalPalette> palette_;
  std::array<DrawnStyle, std::size_t{1} << kSlotBits> slots_;
};

// Rows of cells from `origin` (the pane's inner top-left corner), then the
// cursor. Every cell sits at its own column, a double-width character on
// two; backgrounds other than the palette's are filled under the glyphs,
// merged along each row, and the glyphs go straight into the draw list from
// `glyphs` (the terminal font's, whose line `font` measures). A snapshot in
// reverse video is painted with the palette's foreground and background
// swapped, the whole grid filled with that background. `styles` is the
// pane's.
void paint_terminal_snapshot(ImDrawList* painter, ImFont* font, ui::GlyphCache& glyphs,
                             TerminalStyles& styles, const morv_pty::TerminalSnapshot& snapshot,
                             const TerminalPalette& palette, CellMetrics metrics, ImVec2 origin,
                             bool focused, double time);

}  // namespace morv_native
