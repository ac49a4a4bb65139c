// Packing and unpacking of scrollback cells.
#include "scrollback.hpp"

namespace morv_pty {
namespace {

constexpr std::uint32_t kTagDefault = 0;
constexpr std::uint32_t kTagIndexed = 1u << 24;
constexpr std::uint32_t kTagRgb = 2u << 24;
constexpr std::uint32_t kTagMask = 3u << 24;

std::uint32_t pack_color(const VTermColor& c) {
  if (c.type & VTERM_COLOR_DEFAULT_MASK) return kTagDefault;
  if (VTERM_COLOR_IS_INDEXED(&c)) return kTagIndexed | c.indexed.idx;
  return kTagRgb | (std::uint32_t{c.rgb.red} << 16) | (std::uint32_t{c.rgb.green} << 8) |
         c.rgb.blue;
}

VTermColor unpack_color(std::uint32_t packed, const VTermColor& default_color) {
  VTermColor c = default_color;
  switch (packed & kTagMask) {
    case kTagIndexed:
      vterm_color_indexed(&c, static_cast<std::uint8_t>(packed & 0xFF));
      break;
    case kTagRgb:
      vterm_color_rgb(&c, static_cast<std::uint8_t>(packed >> 16), static_cast<std::uint8_t>(packed >> 8),
                      static_cast<std::uint8_t>(packed));
      break;
    default:
      break;
  }
  return c;
}

std::uint16_t pack_attrs(const VTermScreenCellAttrs& a) {
  return static_cast<std::uint16_t>(a.bold | (a.underline << 1) | (a.italic << 3) | (a.blink << 4) |
                                    (a.reverse << 5) | (a.strike << 6) | (a.font << 7) |
                                    (a.dwl << 11) | (a.dhl << 12));
}

VTermScreenCellAttrs unpack_attrs(std::uint16_t v) {
  VTermScreenCellAttrs a{};
  a.bold = v & 1u;
  a.underline = (v >> 1) & 3u;
  a.italic = (v >> 3) & 1u;
  a.blink = (v >> 4) & 1u;
  a.reverse = (v >> 5) & 1u;
  a.strike = (v >> 6) & 1u;
  a.font = (v >> 7) & 15u;
  a.dwl = (v >> 11) & 1u;
  a.dhl = (v >> 12) & 3u;
  return a;
}

bool is_blank(const VTermScreenCell& cell) {
  return cell.chars[0] == 0 && pack_attrs(cell.attrs) == 0 && pack_color(cell.fg) == kTagDefault &&
         pack_color(cell.bg) == kTagDefault;
}

}  // namespace

void Scrollback::push(int cols, const VTermScreenCell* cells) {
  if (capacity_ == 0) return;
  int used = cols;
  while (used > 0 && is_blank(cells[used - 1])) --used;

  Line line;
  line.cells.reserve(static_cast<std::size_t>(used));
  for (int col = 0; col < used; ++col) {
    const VTermScreenCell& cell = cells[col];
    line.cells.push_back(PackedCell{cell.chars[0], pack_color(cell.fg), pack_color(cell.bg),
                                    pack_attrs(cell.attrs), static_cast<std::uint8_t>(cell.width)});
    if (cell.chars[0] != 0 && cell.chars[0] != 0xFFFFFFFF && cell.chars[1] != 0) {
      std::u32string extra;
      for (int k = 1; k < VTERM_MAX_CHARS_PER_CELL && cell.chars[k] != 0; ++k) {
        extra.push_back(static_cast<char32_t>(cell.chars[k]));
      }
      line.combining.emplace_back(static_cast<std::uint16_t>(col), std::move(extra));
    }
  }
  if (lines_.size() == capacity_) lines_.pop_front();
  lines_.push_back(std::move(line));
}

bool Scrollback::pop(int cols, VTermScreenCell* cells, const VTermColor& default_fg,
                     const VTermColor& default_bg) {
  if (lines_.empty()) return false;
  Line line = std::move(lines_.back());
  lines_.pop_back();

  std::size_t next_combining = 0;
  for (int col = 0; col < cols; ++col) {
    VTermScreenCell& cell = cells[col];
    cell = VTermScreenCell{};
    if (static_cast<std::size_t>(col) < line.cells.size()) {
      const PackedCell& p = line.cells[static_cast<std::size_t>(col)];
      cell.chars[0] = p.ch;
      cell.width = static_cast<char>(p.width);
      cell.attrs = unpack_attrs(p.attrs);
      cell.fg = unpack_color(p.fg, default_fg);
      cell.bg = unpack_color(p.bg, default_bg);
      if (next_combining < line.combining.size() && line.combining[next_combining].first == col) {
        const std::u32string& extra = line.combining[next_combining].second;
        for (std::size_t k = 0; k < extra.size() && k + 1 < VTERM_MAX_CHARS_PER_CELL; ++k) {
          cell.chars[k + 1] = extra[k];
        }
        ++next_combining;
      }
    } else {
      cell.width = 1;
      cell.fg = default_fg;
      cell.bg = default_bg;
    }
  }
  return true;
}

}  // namespace morv_pty
