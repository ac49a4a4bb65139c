#include "terminal/terminal_paint.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/box_drawing.hpp"
#include "ui/glyph_writer.hpp"
#include "ui/shapes.hpp"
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
  if (const auto indexed = colour.indexed()) return indexed_colour(indexed->index, palette);
  if (const auto rgb = colour.rgb()) return {rgb->r, rgb->g, rgb->b, 255};
  return default_colour;
}

std::uint8_t halfway(std::uint8_t from, std::uint8_t to) {
  return static_cast<std::uint8_t>((from + to + 1) / 2);
}

PaletteColor halfway(PaletteColor from, PaletteColor to) {
  return {halfway(from.r, to.r), halfway(from.g, to.g), halfway(from.b, to.b),
          halfway(from.a, to.a)};
}

// Where the snapshot's cells go: every cell at its column and row, whatever
// its glyph's own advance, so the grid never drifts. `scale` is pixels per
// point.
struct Grid {
  Grid(const morv_pty::TerminalSnapshot& s, CellMetrics m, ImVec2 o, const ImVec4& clip,
       float pixels_per_point)
      : snapshot(s), metrics(m), origin(o), scale(pixels_per_point) {
    // Rows wholly outside the clip rectangle are not drawn at all.
    const auto row_at = [&](float y) {
      const float row = (y - origin.y) / metrics.height;
      if (!(row > 0)) return 0.0f;  // above the grid, or not a number
      return std::min(row, static_cast<float>(s.rows));
    };
    first_row = static_cast<std::uint16_t>(std::floor(row_at(clip.y)));
    end_row = static_cast<std::uint16_t>(std::ceil(row_at(clip.w)));
  }

  float x(std::uint16_t col) const { return origin.x + col * metrics.width; }
  float y(std::uint16_t row) const { return origin.y + row * metrics.height; }
  // The first pixel of the cells from column `col` (or row `row`) on: the
  // first whose centre a fill of them covers, as their backgrounds are
  // filled.
  int pixel_x(int col) const { return pixel_at(origin.x + col * metrics.width); }
  int pixel_y(int row) const { return pixel_at(origin.y + row * metrics.height); }
  int pixel_at(float points) const { return static_cast<int>(std::ceil(points * scale - 0.5f)); }
  // Columns of `row` that have a cell (a short cell list ends a row early).
  std::uint16_t cols_of(std::uint16_t row) const {
    const std::size_t start = static_cast<std::size_t>(row) * snapshot.cols;
    if (start >= snapshot.cells.size()) return 0;
    return static_cast<std::uint16_t>(
        std::min<std::size_t>(snapshot.cols, snapshot.cells.size() - start));
  }
  const morv_pty::TerminalCell* row_cells(std::uint16_t row) const {
    return snapshot.cells.data() + static_cast<std::size_t>(row) * snapshot.cols;
  }

  const morv_pty::TerminalSnapshot& snapshot;
  CellMetrics metrics;
  ImVec2 origin;
  float scale;
  std::uint16_t first_row = 0;
  std::uint16_t end_row = 0;
};

// Cells of one colour in a row, from `start` up to the column that ends
// them: the right half of a double-width character belongs to the cell
// before it.
struct Span {
  std::uint16_t start = 0;
  ImU32 colour = 0;
  bool open = false;
};

// Spans of the rows painted, closed where their colour changes or stops;
// each keeps its row, so that they are all drawn after the glyphs.
class Spans {
 public:
  void start_row(std::uint16_t row) { row_ = row; }
  void extend(bool wanted, ImU32 colour, std::uint16_t col) {
    if (open_.open && (!wanted || colour != open_.colour)) close(col);
    if (!open_.open && wanted) open_ = {col, colour, true};
  }
  void close(std::uint16_t end) {
    if (open_.open) done_.push_back({open_, end, row_});
    open_.open = false;
  }
  struct Closed {
    Span span;
    std::uint16_t end;
    std::uint16_t row;
  };
  const std::vector<Closed>& done() const { return done_; }

 private:
  Span open_;
  std::uint16_t row_ = 0;
  std::vector<Closed> done_;
};

constexpr std::string_view kEmojiPresentation = "\xEF\xB8\x8F";  // U+FE0F

// A regional indicator (U+1F1E6 to U+1F1FF) alone in its cell: the screen
// keeps each letter of a flag in a narrow cell of its own.
bool regional_indicator(const morv_pty::TerminalCell& cell) {
  const std::string_view text = cell.contents.view();
  return text.size() == 4 && text.starts_with("\xF0\x9F\x87") &&
         static_cast<unsigned char>(text[3]) >= 0xA6;
}

// The flag of the regional indicators in `cells[first]` and the cell after
// it, as the colour face draws it; null when it has none.
const ui::SizedGlyph* flag_of(ui::GlyphWriter& writer, const morv_pty::TerminalCell* cells,
                              std::uint16_t first) {
  std::array<char, 8> pair{};
  std::copy_n(cells[first].contents.data(), 4, pair.data());
  std::copy_n(cells[first + 1].contents.data(), 4, pair.data() + 4);
  return writer.cluster(std::string_view(pair.data(), pair.size()));
}

// The glyphs of a cell other than a lone ASCII character: a double-width
// character is centred on its two cells, and each combining character ends
// where its base ends: a monospace face's marks are a cell wide and drawn
// from the base's own pen, a proportional face's have no width and hang
// back over the base from the pen after it. A cluster that may be an
// emoji sequence (several code points, one beyond plane 0 or U+FE0F among
// them) is the one glyph the colour face has for it where it has one, and
// so are two regional indicators side by side, a flag across their two
// cells; else a cluster drawn from the colour face (or asking for it with
// U+FE0F) is its first member's picture: its joiners and modifiers have no
// glyphs of their own. Keeps room in `run` for one glyph of every cell
// after this one. A box-drawing character or block element fills its
// cell's pixels exactly, upright, so that its lines run on into the next
// cell's. (Kept out of the loop over cells, whose registers it would
// otherwise take.)
[[gnu::noinline]] void write_composed(ui::GlyphWriter& writer, ui::GlyphWriter::Run& run,
                                      const Grid& grid, const morv_pty::TerminalCell* cells,
                                      std::uint16_t col, std::uint16_t cols, float pen_y,
                                      ImU32 colour, ui::Slant slant) {
  const std::string_view whole = grid.snapshot.text(cells[col]);
  // Code points: the bytes that do not continue one.
  int code_points = 0;
  for (const char byte : whole) code_points += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  const int needed = code_points + (cols - col - 1);
  if (run.room() < needed) run = writer.grow(run, needed);
  std::string_view text = whole;
  std::uint32_t c = 0;
  text.remove_prefix(ui::GlyphWriter::decode(text, c));
  const bool emoji = text.find(kEmojiPresentation) != std::string_view::npos;
  bool two_cells = col + 1 < cols && cells[col + 1].wide_continuation;
  const ui::SizedGlyph* glyph = nullptr;
  if (code_points > 1) {
    // 4-byte code points lie beyond plane 0.
    const auto beyond_plane_zero = [](char byte) {
      return static_cast<unsigned char>(byte) >= 0xF0;
    };
    if (emoji || std::any_of(whole.begin(), whole.end(), beyond_plane_zero))
      glyph = writer.cluster(whole);
  } else if (whole.size() == 4 && regional_indicator(cells[col])) {
    // Indicators pair up from the first of a row's run of them, as a
    // text's clusters do.
    int before = 0;
    while (before < col && regional_indicator(cells[col - 1 - before])) ++before;
    if (before % 2 == 1) {
      if (flag_of(writer, cells, col - 1) != nullptr) return;  // drawn with the one before
    } else if (col + 1 < cols && regional_indicator(cells[col + 1])) {
      glyph = flag_of(writer, cells, col);
      two_cells = glyph != nullptr;
    }
  }
  float x = grid.x(col);
  float y = pen_y;
  if (glyph == nullptr && !emoji && ui::drawn_to_cell(c)) {
    // The row is where its cells lie: the loop over cells keeps no
    // register for it.
    const auto row = static_cast<int>((cells - grid.snapshot.cells.data()) / grid.snapshot.cols);
    const int left = grid.pixel_x(col), top = grid.pixel_y(row);
    glyph = &writer.cell_glyph(c, grid.pixel_x(col + (two_cells ? 2 : 1)) - left,
                               grid.pixel_y(row + 1) - top);
    x = static_cast<float>(left) / grid.scale;
    y = static_cast<float>(top) / grid.scale;
  } else {
    if (glyph != nullptr) {
      text = {};  // the whole cluster in one glyph
    } else {
      glyph = emoji ? &writer.emoji(c) : &writer.glyph(c, slant);
    }
    const float cell_width = grid.metrics.width;
    if (two_cells && glyph->advance < 2 * cell_width) x += (2 * cell_width - glyph->advance) * 0.5f;
    // Each cell's pen on a whole pixel, as ImGui places any text.
    x = IM_FLOOR(x);
  }
  const float base_end = x + glyph->advance;
  for (;;) {
    run.write(*glyph, x, y, colour);
    if (text.empty() || glyph->coloured) return;
    text.remove_prefix(ui::GlyphWriter::decode(text, c));
    glyph = &writer.glyph(c, slant);
    x = base_end - glyph->advance;
    y = pen_y;
  }
}

// A row's styles as its cells go by: the spans they open and close.
class RowStyles {
 public:
  RowStyles(TerminalStyles& styles, Spans& backgrounds, Spans& underlines, Spans& strikes)
      : styles_(styles), backgrounds_(backgrounds), underlines_(underlines), strikes_(strikes) {}

  // The style of `rendition`, that of the cell at `col`, where the
  // rendition changes along the row. (Out of line: the loop over cells
  // calls it rarely and keeps its registers for glyphs.)
  [[gnu::noinline]] const DrawnStyle& restyle(const morv_pty::Rendition& rendition,
                                              std::uint16_t col) {
    const DrawnStyle& style = styles_.of(rendition);
    if (style.key != spanned_) {
      // Spans only change where the style does.
      backgrounds_.extend(!style.pane_background, style.bg, col);
      underlines_.extend(style.underline, style.fg, col);
      strikes_.extend(style.strikethrough, style.fg, col);
      spanned_ = style.key;
    }
    return style;
  }

 private:
  TerminalStyles& styles_;
  Spans& backgrounds_;
  Spans& underlines_;
  Spans& strikes_;
  std::uint64_t spanned_ = DrawnStyle{}.key;
};

// The glyphs of one row. A cell's glyphs start at its own column (text sits
// in the middle of its taller cell) and go straight into the draw list.
// With `kClip` false, no ASCII glyph of the row lies wholly left or right
// of the clip rectangle.
//
// The loop works on a copy of the run and on locals that nothing else can
// reach, so that they stay in registers: the bytes it writes could be
// anything to the compiler, which would otherwise load them again after
// every glyph. (Out of line for the same reason: alone, it has the
// registers to itself.)
template <bool kClip>
[[gnu::noinline]] void paint_row(ui::GlyphWriter& writer, ui::GlyphWriter::Run& run,
                                 const Grid& grid, std::uint16_t row, const float* pen_x,
                                 float pen_y, RowStyles& styles) {
  const morv_pty::TerminalCell* const cells = grid.row_cells(row);
  const std::uint16_t cols = grid.cols_of(row);
  const ui::SizedGlyph* ascii = writer.ascii().glyphs.data();
  ui::GlyphWriter::Run local = run;
  ImU32 fg = 0;
  ui::Slant slant = ui::Slant::Upright;
  std::uint64_t styled = DrawnStyle{}.key;  // the rendition `fg` and `slant` are of
  for (std::uint16_t col = 0; col < cols; ++col) {
    const morv_pty::TerminalCell& cell = cells[col];
    if (cell.wide_continuation) continue;
    // Neighbours mostly share their rendition: the style is looked up
    // where it changes.
    if (cell.rendition.key() != styled) {
      const DrawnStyle& style = styles.restyle(cell.rendition, col);
      fg = style.fg;
      if (style.slant != slant) {
        slant = style.slant;
        ascii = writer.ascii(slant).glyphs.data();
      }
      styled = cell.rendition.key();
    }
    const std::size_t size = cell.contents.size();
    if (size == 0) continue;  // a space
    const auto first = static_cast<unsigned char>(*cell.contents.data());
    if (size == 1 && first < 0x80) {
      // Most cells: one ASCII character, never wide, no marks.
      local.write<kClip>(ascii[first], pen_x[col], pen_y, fg);
    } else {
      run = local;
      write_composed(writer, run, grid, cells, col, cols, pen_y, fg, slant);
      local = run;
    }
  }
  run = local;
}

// Row by row, the glyphs from the glyph cache's atlas; then, under them,
// backgrounds other than the pane's, merged along each row, and over them
// underlines and strikethrough, 1-point lines in the text colour at the
// cell's foot and across its middle.
void paint_cells(ImDrawList* painter, ImFont* font, ui::GlyphCache& glyphs, const Grid& grid,
                 TerminalStyles& styles) {
  glyphs.make_room();
  const float text_offset = std::max(0.0f, (grid.metrics.height - ui::line_height(font)) * 0.5f);
  // Each column's pen, on a whole pixel as ImGui places any text.
  const std::uint16_t grid_cols = grid.snapshot.cols;
  std::vector<float> pen_x(grid_cols);
  for (std::uint16_t col = 0; col < grid_cols; ++col) pen_x[col] = IM_FLOOR(grid.x(col));
  // Whether no column's ASCII glyph lies wholly left or right of the clip
  // rectangle, as while the grid fits its pane. (Italic glyphs count from
  // the paint after the first that shows them: until then the draw
  // command's own clipping holds them.)
  const ImVec4& clip = painter->_CmdHeader.ClipRect;
  const auto inside_clip = [&](const ui::AsciiGlyphs& ascii) {
    return pen_x.front() + ascii.min_x1 >= clip.x && pen_x.back() + ascii.max_x0 <= clip.z;
  };
  const bool inside =
      grid_cols == 0 ||
      (inside_clip(glyphs.ascii()) &&
       (!glyphs.has_ascii(ui::Slant::Italic) || inside_clip(glyphs.ascii(ui::Slant::Italic))));
  Spans backgrounds, underlines, strikes;
  enum Channel { kBackgrounds, kGlyphs, kLines };
  painter->ChannelsSplit(3);
  painter->ChannelsSetCurrent(kGlyphs);
  painter->PushTextureID(glyphs.atlas().texture());
  {
    ui::GlyphWriter writer(painter, glyphs);
    for (std::uint16_t row = grid.first_row; row < grid.end_row; ++row) {
      const std::uint16_t cols = grid.cols_of(row);
      const float pen_y = IM_FLOOR(grid.y(row) + text_offset);
      for (Spans* spans : {&backgrounds, &underlines, &strikes}) spans->start_row(row);
      // Room for a glyph per cell; a cell of more grows the run.
      ui::GlyphWriter::Run run = writer.begin(cols);
      RowStyles row_styles(styles, backgrounds, underlines, strikes);
      if (inside) {
        paint_row<false>(writer, run, grid, row, pen_x.data(), pen_y, row_styles);
      } else {
        paint_row<true>(writer, run, grid, row, pen_x.data(), pen_y, row_styles);
      }
      writer.end(run);
      for (Spans* spans : {&backgrounds, &underlines, &strikes}) spans->close(cols);
    }
  }
  painter->PopTextureID();
  painter->ChannelsSetCurrent(kBackgrounds);
  for (const Spans::Closed& b : backgrounds.done()) {
    const float top = grid.y(b.row);
    painter->AddRectFilled(ImVec2(grid.x(b.span.start), top),
                           ImVec2(grid.x(b.end), top + grid.metrics.height), b.span.colour);
  }
  painter->ChannelsSetCurrent(kLines);
  for (const Spans::Closed& u : underlines.done()) {
    const float y = grid.y(u.row) + grid.metrics.height - 1.0f;
    ui::add_line(painter, ImVec2(grid.x(u.span.start), y), ImVec2(grid.x(u.end), y), u.span.colour,
                 1.0f);
  }
  for (const Spans::Closed& u : strikes.done()) {
    const float y = IM_FLOOR(grid.y(u.row) + grid.metrics.height * 0.5f);
    ui::add_line(painter, ImVec2(grid.x(u.span.start), y), ImVec2(grid.x(u.end), y), u.span.colour,
                 1.0f);
  }
  painter->ChannelsMerge();
}

}  // namespace

void TerminalStyles::use(const TerminalPalette& palette) {
  if (palette_ == palette) return;
  palette_ = palette;
  slots_.fill(DrawnStyle{});
}

const DrawnStyle& TerminalStyles::of(const morv_pty::Rendition& rendition) {
  const std::uint64_t key = rendition.key();
  // Two slots a set: renditions that share one do not push each other out
  // every frame.
  const std::size_t set = ((key * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits)) & ~std::size_t{1};
  DrawnStyle* const pair = &slots_[set];
  if (pair[0].key == key) return pair[0];
  if (pair[1].key == key) return pair[1];
  pair[1] = pair[0];
  DrawnStyle& slot = pair[0];
  const CellStyle style = cell_style(rendition, *palette_);
  slot.key = key;
  slot.fg = ui::to_imgui(to_colour32(style.fg));
  slot.bg = ui::to_imgui(to_colour32(style.bg));
  slot.pane_background = style.bg == palette_->background;
  slot.slant = style.italic ? ui::Slant::Italic : ui::Slant::Upright;
  slot.underline = style.underline;
  slot.strikethrough = style.strikethrough;
  return slot;
}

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

CellStyle cell_style(const morv_pty::Rendition& rendition, const TerminalPalette& palette) {
  using morv_pty::Rendition;
  const morv_pty::CellColor fg = rendition.fg();
  CellStyle style;
  style.fg = text_colour(fg, palette);
  style.bg = background_colour(rendition.bg(), palette);
  if (rendition.has(Rendition::kBold)) {
    if (fg.is_default()) {
      style.fg = palette.bold;
    } else if (const auto indexed = fg.indexed(); indexed && indexed->index < 8) {
      style.fg = palette.ansi[indexed->index + 8];
    }
  }
  if (rendition.has(Rendition::kInverse)) std::swap(style.fg, style.bg);
  if (rendition.has(Rendition::kDim)) style.fg = halfway(style.fg, style.bg);
  if (rendition.has(Rendition::kConceal)) style.fg = style.bg;
  style.italic = rendition.has(Rendition::kItalic);
  style.underline = rendition.has(Rendition::kUnderline);
  style.strikethrough = rendition.has(Rendition::kStrikethrough);
  return style;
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
    return CursorMark{ImRect(min, max), ui::at_opacity(to_colour32(palette.cursor), 0.42f), true};
  const float y = max.y - 1.0f;
  const ui::Color32 colour =
      focused ? to_colour32(palette.cursor) : ui::at_opacity(to_colour32(palette.cursor), 0.55f);
  return CursorMark{ImRect(ImVec2(min.x, y), ImVec2(max.x, y)), colour, false};
}

void paint_terminal_snapshot(ImDrawList* painter, ImFont* font, ui::GlyphCache& glyphs,
                             TerminalStyles& styles, const morv_pty::TerminalSnapshot& snapshot,
                             const TerminalPalette& palette, CellMetrics metrics, ImVec2 origin,
                             bool focused, double time) {
  TerminalPalette shown = palette;
  if (snapshot.reverse_video) {
    std::swap(shown.foreground, shown.background);
    shown.bold = shown.foreground;
    painter->AddRectFilled(
        origin,
        ImVec2(origin.x + snapshot.cols * metrics.width, origin.y + snapshot.rows * metrics.height),
        ui::to_imgui(to_colour32(shown.background)));
  }
  styles.use(shown);
  const Grid grid(snapshot, metrics, origin, painter->_CmdHeader.ClipRect, glyphs.scale());
  paint_cells(painter, font, glyphs, grid, styles);
  if (const auto mark = cursor_mark(snapshot, shown, metrics, origin, focused, time)) {
    const ImU32 colour = ui::to_imgui(mark->colour);
    if (mark->block) {
      painter->AddRectFilled(mark->rect.Min, mark->rect.Max, colour);
    } else {
      ui::add_line(painter, mark->rect.Min, mark->rect.Max, colour, 1.0f);
    }
  }
}

}  // namespace morv_native
