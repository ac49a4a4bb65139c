#include "ui/box_drawing.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace morv_native::ui {

namespace {

enum Weight : std::uint8_t { kNone = 0, kLight = 1, kHeavy = 2, kDouble = 3 };

// The arms of each line character from U+2500 on, as the digits left,
// right, up and down, each a `Weight`; null for the dashed lines, the arcs
// and the diagonals, drawn otherwise.
constexpr std::array<const char*, 128> kArms = {
    "1100",  "2200",  "0011",  "0022",   // ─ ━ │ ┃
    nullptr, nullptr, nullptr, nullptr,  // ┄ ┅ ┆ ┇
    nullptr, nullptr, nullptr, nullptr,  // ┈ ┉ ┊ ┋
    "0101",  "0201",  "0102",  "0202",   // ┌ ┍ ┎ ┏
    "1001",  "2001",  "1002",  "2002",   // ┐ ┑ ┒ ┓
    "0110",  "0210",  "0120",  "0220",   // └ ┕ ┖ ┗
    "1010",  "2010",  "1020",  "2020",   // ┘ ┙ ┚ ┛
    "0111",  "0211",  "0121",  "0112",   // ├ ┝ ┞ ┟
    "0122",  "0221",  "0212",  "0222",   // ┠ ┡ ┢ ┣
    "1011",  "2011",  "1021",  "1012",   // ┤ ┥ ┦ ┧
    "1022",  "2021",  "2012",  "2022",   // ┨ ┩ ┪ ┫
    "1101",  "2101",  "1201",  "2201",   // ┬ ┭ ┮ ┯
    "1102",  "2102",  "1202",  "2202",   // ┰ ┱ ┲ ┳
    "1110",  "2110",  "1210",  "2210",   // ┴ ┵ ┶ ┷
    "1120",  "2120",  "1220",  "2220",   // ┸ ┹ ┺ ┻
    "1111",  "2111",  "1211",  "2211",   // ┼ ┽ ┾ ┿
    "1121",  "1112",  "1122",  "2121",   // ╀ ╁ ╂ ╃
    "1221",  "2112",  "1212",  "2221",   // ╄ ╅ ╆ ╇
    "2212",  "2122",  "1222",  "2222",   // ╈ ╉ ╊ ╋
    nullptr, nullptr, nullptr, nullptr,  // ╌ ╍ ╎ ╏
    "3300",  "0033",  "0301",  "0103",   // ═ ║ ╒ ╓
    "0303",  "3001",  "1003",  "3003",   // ╔ ╕ ╖ ╗
    "0310",  "0130",  "0330",  "3010",   // ╘ ╙ ╚ ╛
    "1030",  "3030",  "0311",  "0133",   // ╜ ╝ ╞ ╟
    "0333",  "3011",  "1033",  "3033",   // ╠ ╡ ╢ ╣
    "3301",  "1103",  "3303",  "3310",   // ╤ ╥ ╦ ╧
    "1130",  "3330",  "3311",  "1133",   // ╨ ╩ ╪ ╫
    "3333",  nullptr, nullptr, nullptr,  // ╬ ╭ ╮ ╯
    nullptr, nullptr, nullptr, nullptr,  // ╰ ╱ ╲ ╳
    "1000",  "0010",  "0100",  "0001",   // ╴ ╵ ╶ ╷
    "2000",  "0020",  "0200",  "0002",   // ╸ ╹ ╺ ╻
    "1200",  "0012",  "2100",  "0021",   // ╼ ╽ ╾ ╿
};

// Pixels from `from` up to `to`, across or along a line.
struct Span {
  int from = 0;
  int to = 0;
};

// A stroke `thickness` pixels thick in the middle of `size` pixels; a
// thicker one over the same middle covers the thinner one.
Span centred(int size, int thickness) {
  const int from = std::max(0, (size - thickness) / 2);
  return {from, from + thickness};
}

// The coverage of one cell, each pixel the most any shape drawn gave it.
class Cell {
 public:
  Cell(int width, int height, std::span<std::uint8_t> coverage)
      : width_(width), height_(height), coverage_(coverage) {}

  int width() const { return width_; }
  int height() const { return height_; }

  // The rectangle from (x0, y0) to (x1, y1) in pixels, each pixel covered
  // by the share of it the rectangle covers; with `swapped`, x runs down
  // the cell and y across it.
  void fill(float x0, float y0, float x1, float y1, bool swapped = false, int level = 255) {
    if (swapped) {
      std::swap(x0, y0);
      std::swap(x1, y1);
    }
    const auto share = [](int pixel, float from, float to) {
      return std::clamp(std::min(to, pixel + 1.0f) - std::max(from, static_cast<float>(pixel)),
                        0.0f, 1.0f);
    };
    const int first_x = std::max(0, static_cast<int>(std::floor(x0)));
    const int end_x = std::min(width_, static_cast<int>(std::ceil(x1)));
    const int first_y = std::max(0, static_cast<int>(std::floor(y0)));
    const int end_y = std::min(height_, static_cast<int>(std::ceil(y1)));
    for (int y = first_y; y < end_y; ++y) {
      const float across = share(y, y0, y1);
      for (int x = first_x; x < end_x; ++x) put(x, y, across * share(x, x0, x1) * level);
    }
  }

  // Every pixel covered by the share of its samples, 8 x 8 of them, that
  // `inside` holds for.
  template <class Inside>
  void sample(Inside inside) {
    constexpr int kSide = 8;
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        int hits = 0;
        for (int sy = 0; sy < kSide; ++sy) {
          for (int sx = 0; sx < kSide; ++sx) {
            hits += inside(x + (sx + 0.5f) / kSide, y + (sy + 0.5f) / kSide) ? 1 : 0;
          }
        }
        put(x, y, 255.0f * static_cast<float>(hits) / (kSide * kSide));
      }
    }
  }

 private:
  void put(int x, int y, float level) {
    std::uint8_t& p = coverage_[static_cast<std::size_t>(y) * width_ + x];
    p = std::max(p, static_cast<std::uint8_t>(std::lround(level)));
  }

  int width_;
  int height_;
  std::span<std::uint8_t> coverage_;
};

int thickness(Weight weight, int light) { return weight == kHeavy ? 2 * light : light; }

// The arms along one axis of the cell, down it when `vertical`: `before`
// and `after` toward its start and end (left and right, or up and down),
// `side_a` and `side_b` the arms across it toward the start and end of the
// other axis. Each arm runs from its edge to where it meets the lines
// across it in the middle; a double arm's two strokes each stop where they
// meet the stroke of a double line across that turns toward them, so double
// lines join as corners.
void draw_axis(Cell& cell, bool vertical, Weight before, Weight after, Weight side_a, Weight side_b,
               int light) {
  const int along = vertical ? cell.height() : cell.width();
  const int across = vertical ? cell.width() : cell.height();
  const Weight sides = std::max(side_a, side_b);
  const int pair = std::max(0, (along - 3 * light) / 2);  // a double line across, from here
  for (const bool is_after : {false, true}) {
    const Weight weight = is_after ? after : before;
    if (weight == kNone) continue;
    const Weight opposite = is_after ? before : after;
    std::array<Span, 2> strokes{};
    int count = 1;
    if (weight == kDouble) {
      const int from = std::max(0, (across - 3 * light) / 2);
      strokes = {Span{from, from + light}, Span{from + 2 * light, from + 3 * light}};
      count = 2;
    } else {
      strokes[0] = centred(across, thickness(weight, light));
    }
    for (int k = 0; k < count; ++k) {
      // The middle the arm reaches: an after-arm from `from`, a
      // before-arm up to `to`.
      Span middle;
      if (sides == kNone) {
        middle = centred(along, thickness(weight == kDouble ? kLight : weight, light));
      } else if (sides != kDouble) {
        middle = centred(along, thickness(sides, light));
      } else {
        // Only the stroke nearer a double arm across stops at its inner
        // stroke; a single arm stops there only as the foot of a T.
        const bool short_arm = weight == kDouble
                                   ? (k == 0 ? side_a : side_b) == kDouble
                                   : side_a == kDouble && side_b == kDouble && opposite == kNone;
        middle = short_arm ? Span{pair + 2 * light, pair + light} : Span{pair, pair + 3 * light};
      }
      const float from = is_after ? static_cast<float>(middle.from) : 0.0f;
      const float to = is_after ? static_cast<float>(along) : static_cast<float>(middle.to);
      cell.fill(from, static_cast<float>(strokes[k].from), to, static_cast<float>(strokes[k].to),
                vertical);
    }
  }
}

// `dashes` dashes of `weight` along the cell, each half its share of the
// cell and in the middle of it, on whole pixels.
void draw_dashes(Cell& cell, bool vertical, Weight weight, int dashes, int light) {
  const int along = vertical ? cell.height() : cell.width();
  const int across = vertical ? cell.width() : cell.height();
  const Span stroke = centred(across, thickness(weight, light));
  const float share = static_cast<float>(along) / static_cast<float>(dashes);
  for (int i = 0; i < dashes; ++i) {
    const float from = std::floor(share * (static_cast<float>(i) + 0.25f) + 0.5f);
    const float to =
        std::max(from + 1.0f, std::floor(share * (static_cast<float>(i) + 0.75f) + 0.5f));
    cell.fill(from, static_cast<float>(stroke.from), to, static_cast<float>(stroke.to), vertical);
  }
}

// A light corner rounded as a quarter circle, from the middle of the
// bottom edge (the top one unless `down`) to the middle of the right edge
// (the left one unless `right`): the widest circle the cell holds, the
// rest straight.
void draw_arc(Cell& cell, bool right, bool down, int light) {
  const float w = static_cast<float>(cell.width()), h = static_cast<float>(cell.height());
  const Span column = centred(cell.width(), light), row = centred(cell.height(), light);
  const float mid_x = static_cast<float>(column.from) + 0.5f * static_cast<float>(light);
  const float mid_y = static_cast<float>(row.from) + 0.5f * static_cast<float>(light);
  const float sx = right ? 1.0f : -1.0f, sy = down ? 1.0f : -1.0f;
  const float radius = std::min(right ? w - mid_x : mid_x, down ? h - mid_y : mid_y);
  const float cx = mid_x + sx * radius, cy = mid_y + sy * radius;
  cell.fill(right ? cx : 0.0f, static_cast<float>(row.from), right ? w : cx,
            static_cast<float>(row.to));
  cell.fill(static_cast<float>(column.from), down ? cy : 0.0f, static_cast<float>(column.to),
            down ? h : cy);
  const float half = 0.5f * static_cast<float>(light);
  cell.sample([&](float x, float y) {
    if ((x - cx) * sx > 0 || (y - cy) * sy > 0) return false;  // beyond the quarter
    return std::abs(std::hypot(x - cx, y - cy) - radius) <= half;
  });
}

// Light diagonals from corner to corner: `rising` from the bottom left to
// the top right, `falling` from the top left to the bottom right.
void draw_diagonals(Cell& cell, bool rising, bool falling, int light) {
  const float w = static_cast<float>(cell.width()), h = static_cast<float>(cell.height());
  const float length = std::hypot(w, h), half = 0.5f * static_cast<float>(light);
  cell.sample([&](float x, float y) {
    // Distances from the two diagonals.
    const bool on_rising = std::abs(h * x + w * y - w * h) / length <= half;
    const bool on_falling = std::abs(h * x - w * y) / length <= half;
    return (rising && on_rising) || (falling && on_falling);
  });
}

// Block elements: eighths, halves, shades and quadrants, on whole pixels
// so that blocks that together fill a cell (▀ and ▄, ▘ ▝ ▖ and ▗) share no
// pixel and leave none out.
void draw_block(Cell& cell, std::uint32_t c) {
  const int w = cell.width(), h = cell.height();
  const auto eighth = [](int size, int k) {
    return std::floor(static_cast<float>(size * k) / 8.0f + 0.5f);
  };
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  const float mid_x = eighth(w, 4), mid_y = eighth(h, 4);
  if (c == 0x2580) {
    cell.fill(0, 0, fw, mid_y);  // ▀
  } else if (c <= 0x2588) {
    cell.fill(0, eighth(h, static_cast<int>(0x2588 - c)), fw, fh);  // ▁ to █
  } else if (c <= 0x258F) {
    cell.fill(0, 0, eighth(w, static_cast<int>(0x2590 - c)), fh);  // ▉ to ▏
  } else if (c == 0x2590) {
    cell.fill(mid_x, 0, fw, fh);  // ▐
  } else if (c <= 0x2593) {
    // ░ ▒ ▓: an even tint, which no pattern of dots could keep across
    // cells of different widths.
    constexpr std::array<int, 3> kShade = {64, 128, 191};
    cell.fill(0, 0, fw, fh, false, kShade[c - 0x2591]);
  } else if (c == 0x2594) {
    cell.fill(0, 0, fw, eighth(h, 1));  // ▔
  } else if (c == 0x2595) {
    cell.fill(eighth(w, 7), 0, fw, fh);  // ▕
  } else {
    // ▖ ▗ ▘ ▙ ▚ ▛ ▜ ▝ ▞ ▟, as bits: upper left 1, upper right 2, lower
    // left 4, lower right 8.
    constexpr std::array<std::uint8_t, 10> kQuadrants = {4, 8, 1, 13, 9, 7, 11, 2, 6, 14};
    const std::uint8_t quadrants = kQuadrants[c - 0x2596];
    if (quadrants & 1) cell.fill(0, 0, mid_x, mid_y);
    if (quadrants & 2) cell.fill(mid_x, 0, fw, mid_y);
    if (quadrants & 4) cell.fill(0, mid_y, mid_x, fh);
    if (quadrants & 8) cell.fill(mid_x, mid_y, fw, fh);
  }
}

Weight weight_of(char digit) { return static_cast<Weight>(digit - '0'); }

}  // namespace

int light_line_pixels(float em_pixels) {
  return std::max(1, static_cast<int>(std::lround(em_pixels / 12.0f)));
}

void draw_to_cell(std::uint32_t c, int width, int height, int light,
                  std::span<std::uint8_t> coverage) {
  Cell cell(width, height, coverage);
  if (c >= 0x2580) {
    draw_block(cell, c);
    return;
  }
  if (const char* arms = kArms[c - 0x2500]) {
    const Weight left = weight_of(arms[0]), right = weight_of(arms[1]);
    const Weight up = weight_of(arms[2]), down = weight_of(arms[3]);
    draw_axis(cell, false, left, right, up, down, light);
    draw_axis(cell, true, up, down, left, right, light);
    return;
  }
  if ((c >= 0x2504 && c <= 0x250B) || (c >= 0x254C && c <= 0x254F)) {
    // ┄ ┅ ┆ ┇ ┈ ┉ ┊ ┋ ╌ ╍ ╎ ╏: light and heavy, along and down, in turn.
    const int dashes = c >= 0x254C ? 2 : c >= 0x2508 ? 4 : 3;
    const Weight weight = (c & 1) != 0 ? kHeavy : kLight;
    draw_dashes(cell, (c & 2) != 0, weight, dashes, light);
    return;
  }
  if (c >= 0x256D && c <= 0x2570) {
    // ╭ ╮ ╯ ╰: toward the right or the left, down or up.
    draw_arc(cell, c == 0x256D || c == 0x2570, c <= 0x256E, light);
    return;
  }
  draw_diagonals(cell, c != 0x2572, c != 0x2571, light);  // ╱ ╲ ╳
}

}  // namespace morv_native::ui
