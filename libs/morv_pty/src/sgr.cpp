// SGR parameter walk. A parameter owns the colon sub-parameters that follow
// it; in the semicolon form an extended colour takes its arguments from the
// parameters after it.
#include "sgr.hpp"

namespace morv_pty {
namespace {

struct Extended {
  int consumed = 0;
  bool ok = false;
  CellColor color;
};

// `args` are the values after 38, 48 or 58.
Extended read_extended(const std::uint16_t* args, int n, bool colon) {
  Extended e;
  if (n <= 0) return e;
  auto in_range = [](int v) { return v <= 255; };
  switch (args[0]) {
    case 5:
      e.consumed = n >= 2 ? 2 : n;
      if (n >= 2 && in_range(args[1])) {
        e.ok = true;
        e.color = indexed_color(args[1]);
      }
      return e;
    case 2: {
      // With colons the colour space may come first ("2:CS:R:G:B").
      int first = 1;
      if (colon) {
        if (n >= 5) first = 2;
        e.consumed = n;
      } else {
        e.consumed = n >= 4 ? 4 : n;
      }
      if (n >= first + 3 && in_range(args[first]) && in_range(args[first + 1]) &&
          in_range(args[first + 2])) {
        e.ok = true;
        e.color = rgb_color(args[first], args[first + 1], args[first + 2]);
      }
      return e;
    }
    default:
      e.consumed = colon ? n : 1;
      return e;
  }
}

}  // namespace

void apply_sgr(const CsiParams& ps, Rendition& pen) {
  if (ps.count == 0) {
    pen = Rendition{};
    return;
  }
  int i = 0;
  while (i < ps.count) {
    const int code = ps.value[static_cast<std::size_t>(i)];
    int end = i + 1;
    while (end < ps.count && ps.sub[static_cast<std::size_t>(end)]) ++end;
    const int subs = end - i - 1;
    switch (code) {
      case 0:
        pen = Rendition{};
        break;
      case 1:
        pen.set(Rendition::kBold);
        break;
      case 2:
        pen.set(Rendition::kDim);
        break;
      case 3:
        pen.set(Rendition::kItalic);
        break;
      case 4:  // "4:0" is no underline, "4:1".."4:5" are its styles
        if (subs > 0 && ps.value[static_cast<std::size_t>(i + 1)] == 0) {
          pen.clear(Rendition::kUnderline);
        } else {
          pen.set(Rendition::kUnderline);
        }
        break;
      case 7:
        pen.set(Rendition::kInverse);
        break;
      case 8:
        pen.set(Rendition::kConceal);
        break;
      case 9:
        pen.set(Rendition::kStrikethrough);
        break;
      case 21:  // double underline
        pen.set(Rendition::kUnderline);
        break;
      case 22:  // neither bold nor faint
        pen.clear(Rendition::kBold | Rendition::kDim);
        break;
      case 23:
        pen.clear(Rendition::kItalic);
        break;
      case 24:
        pen.clear(Rendition::kUnderline);
        break;
      case 27:
        pen.clear(Rendition::kInverse);
        break;
      case 28:
        pen.clear(Rendition::kConceal);
        break;
      case 29:
        pen.clear(Rendition::kStrikethrough);
        break;
      case 39:
        pen.set_fg({});
        break;
      case 49:
        pen.set_bg({});
        break;
      case 38:
      case 48:
      case 58: {
        const std::uint16_t* args = ps.value.data() + i + 1;
        Extended e;
        if (subs > 0) {
          e = read_extended(args, subs, true);
        } else {
          e = read_extended(args, ps.count - i - 1, false);
          end = i + 1 + e.consumed;
        }
        if (e.ok && code == 38) pen.set_fg(e.color);
        if (e.ok && code == 48) pen.set_bg(e.color);
        break;
      }
      default:
        if (code >= 30 && code <= 37)
          pen.set_fg(indexed_color(static_cast<std::uint32_t>(code - 30)));
        if (code >= 40 && code <= 47)
          pen.set_bg(indexed_color(static_cast<std::uint32_t>(code - 40)));
        if (code >= 90 && code <= 97)
          pen.set_fg(indexed_color(static_cast<std::uint32_t>(code - 90 + 8)));
        if (code >= 100 && code <= 107)
          pen.set_bg(indexed_color(static_cast<std::uint32_t>(code - 100 + 8)));
        break;
    }
    i = end;
  }
}

}  // namespace morv_pty
