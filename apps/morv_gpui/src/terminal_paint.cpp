#include "terminal_paint.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <variant>

#include "ui/text.hpp"

namespace morv_native {

namespace {

std::uint16_t to_u16(float v) {
  if (!(v > 0)) return 0;  // negative or not a number
  if (v >= 65535.0f) return 65535;
  return static_cast<std::uint16_t>(v);
}

std::uint8_t cube_level(int k) { return k == 0 ? 0 : static_cast<std::uint8_t>(55 + 40 * k); }

PaletteColor indexed_colour(std::uint8_t n, const TerminalPalette& palette) {
  if (n < 16) return palette.ansi[n];
  if (n < 232) {
    const int i = n - 16;
    return {cube_level(i / 36), cube_level((i % 36) / 6), cube_level(i % 6), 255};
  }
  const auto grey = static_cast<std::uint8_t>(8 + 10 * (n - 232));
  return {grey, grey, grey, 255};
}

PaletteColor mapped(const morv_pty::CellColor& colour, const TerminalPalette& palette,
                    PaletteColor default_colour) {
  if (const auto* indexed = std::get_if<morv_pty::IndexedColor>(&colour))
    return indexed_colour(indexed->index, palette);
  if (const auto* rgb = std::get_if<morv_pty::RgbColor>(&colour))
    return {rgb->r, rgb->g, rgb->b, 255};
  return default_colour;
}

std::uint8_t scaled(std::uint8_t channel, float factor) {
  return static_cast<std::uint8_t>(std::min(255.0f, std::round(channel * factor)));
}

ui::Color32 scaled(PaletteColor c, float factor) {
  return {scaled(c.r, factor), scaled(c.g, factor), scaled(c.b, factor), scaled(c.a, factor)};
}

bool same_attributes(const morv_pty::TerminalCell& a, const morv_pty::TerminalCell& b) {
  return a.fg == b.fg && a.bg == b.bg && a.bold == b.bold && a.inverse == b.inverse &&
         a.italic == b.italic && a.underline == b.underline;
}

}  // namespace

CellMetrics cell_metrics(const ImFont* font) {
  return {std::max(6.0f, ui::text_width(font, "M")), std::max(15.0f, ui::line_height(font) + 2.0f)};
}

GridSize terminal_grid_size(ImVec2 inner, CellMetrics metrics) {
  const std::uint16_t cols = to_u16(std::floor(inner.x / metrics.width));
  const std::uint16_t rows = to_u16(std::floor(inner.y / metrics.height));
  return {std::clamp<std::uint16_t>(cols, 20, 240), std::clamp<std::uint16_t>(rows, 5, 120)};
}

PaletteColor text_colour(const morv_pty::CellColor& colour, const TerminalPalette& palette) {
  return mapped(colour, palette, palette.foreground);
}

PaletteColor background_colour(const morv_pty::CellColor& colour, const TerminalPalette& palette) {
  return mapped(colour, palette, palette.background);
}

CellStyle cell_style(const morv_pty::TerminalCell& cell, const TerminalPalette& palette) {
  CellStyle style;
  style.fg = text_colour(cell.fg, palette);
  style.bg = background_colour(cell.bg, palette);
  if (cell.bold) {
    if (std::holds_alternative<morv_pty::DefaultColor>(cell.fg)) {
      style.fg = palette.bold;
    } else if (const auto* indexed = std::get_if<morv_pty::IndexedColor>(&cell.fg);
               indexed && indexed->index < 8) {
      style.fg = palette.ansi[indexed->index + 8];
    }
  }
  if (cell.inverse) std::swap(style.fg, style.bg);
  style.italic = cell.italic;
  style.underline = cell.underline;
  return style;
}

std::vector<TextRun> row_runs(const morv_pty::TerminalSnapshot& snapshot, std::uint16_t row,
                              const TerminalPalette& palette) {
  std::vector<TextRun> runs;
  runs.reserve(16);
  // Neighbouring cells mostly share their attributes: their style is only
  // worked out again where the attributes change.
  const morv_pty::TerminalCell* styled = nullptr;
  for (std::uint16_t col = 0; col < snapshot.cols; ++col) {
    const std::size_t index = static_cast<std::size_t>(row) * snapshot.cols + col;
    if (index >= snapshot.cells.size()) break;
    const morv_pty::TerminalCell& cell = snapshot.cells[index];
    if (cell.wide_continuation) continue;
    if (styled == nullptr || !same_attributes(*styled, cell)) {
      const CellStyle style = cell_style(cell, palette);
      if (runs.empty() || !(runs.back().style == style)) runs.push_back({{}, style, col});
      styled = &cell;
    }
    if (cell.contents.size() <= 1) {
      runs.back().text.push_back(cell.contents.empty() ? ' ' : cell.contents[0]);
    } else {
      runs.back().text += cell.contents;
    }
  }
  return runs;
}

ui::Color32 to_colour32(PaletteColor colour) { return {colour.r, colour.g, colour.b, colour.a}; }

std::optional<CursorMark> cursor_mark(const morv_pty::TerminalSnapshot& snapshot,
                                      const TerminalPalette& palette, CellMetrics metrics,
                                      ImVec2 origin, bool focused, double time) {
  if (snapshot.hide_cursor || snapshot.cursor_row >= snapshot.rows ||
      snapshot.cursor_col >= snapshot.cols)
    return std::nullopt;
  const ImVec2 min(origin.x + snapshot.cursor_col * metrics.width,
                   origin.y + snapshot.cursor_row * metrics.height);
  const ImVec2 max(min.x + metrics.width, min.y + metrics.height);
  const bool even_half_second = static_cast<long long>(std::floor(time * 2.0)) % 2 == 0;
  if (focused && even_half_second)
    return CursorMark{ImRect(min, max), scaled(palette.cursor, 0.42f), true};
  const float y = max.y - 1.0f;
  const ui::Color32 colour = focused ? to_colour32(palette.cursor) : scaled(palette.cursor, 0.55f);
  return CursorMark{ImRect(ImVec2(min.x, y), ImVec2(max.x, y)), colour, false};
}

void paint_terminal_snapshot(ImDrawList* painter, ImFont* font,
                             const morv_pty::TerminalSnapshot& snapshot,
                             const TerminalPalette& palette, CellMetrics metrics, ImVec2 origin,
                             bool focused, double time) {
  struct Placed {
    TextRun run;
    ImVec2 pos;
    float width;
  };
  std::vector<Placed> placed;
  placed.reserve(snapshot.rows * 16u);
  const float size = ui::font_size(font);
  for (std::uint16_t row = 0; row < snapshot.rows; ++row) {
    // Glyphs advance by the font's own widths: a glyph wider than a cell
    // shifts the rest of its row, as laid-out text does.
    float x = origin.x;
    const float y = origin.y + row * metrics.height;
    for (TextRun& run : row_runs(snapshot, row, palette)) {
      const float width = font->CalcTextSizeA(size, FLT_MAX, 0.0f, run.text.data(),
                                              run.text.data() + run.text.size())
                              .x;
      placed.push_back({std::move(run), ImVec2(x, y), width});
      x += width;
    }
  }
  for (const Placed& p : placed) {
    if (p.run.style.bg == palette.background) continue;
    painter->AddRectFilled(p.pos, ImVec2(p.pos.x + p.width, p.pos.y + metrics.height),
                           ui::to_imgui(to_colour32(p.run.style.bg)));
  }
  // Text sits in the middle of its taller cell.
  const float text_offset = std::max(0.0f, (metrics.height - ui::line_height(font)) * 0.5f);
  for (const Placed& p : placed) {
    const ImU32 colour = ui::to_imgui(to_colour32(p.run.style.fg));
    const std::string& text = p.run.text;
    if (text.find_first_not_of(' ') != std::string::npos)
      painter->AddText(font, size, ImVec2(p.pos.x, p.pos.y + text_offset), colour, text.data(),
                       text.data() + text.size());
    if (p.run.style.underline) {
      const float uy = p.pos.y + metrics.height - 1.0f;
      painter->AddLine(ImVec2(p.pos.x, uy), ImVec2(p.pos.x + p.width, uy), colour, 1.0f);
    }
  }
  if (const auto mark = cursor_mark(snapshot, palette, metrics, origin, focused, time)) {
    const ImU32 colour = ui::to_imgui(mark->colour);
    if (mark->block) {
      painter->AddRectFilled(mark->rect.Min, mark->rect.Max, colour);
    } else {
      painter->AddLine(mark->rect.Min, mark->rect.Max, colour, 1.0f);
    }
  }
}

}  // namespace morv_native
