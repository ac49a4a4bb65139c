#include "ui/frame_style.hpp"

#include <algorithm>

namespace morv_native::ui {

void paint_frame(ImDrawList* list, const ImRect& rect, const FrameStyle& style) {
  const Shadow& s = style.shadow;
  if (s.colour.a > 0 && s.blur > 0) {
    // Rings from the outside in, each adding a share of the alpha, so the
    // shadow fades over the blur width.
    constexpr int steps = 8;
    for (int i = 0; i < steps; ++i) {
      const float grow = s.spread + s.blur * 0.5f * (1.0f - static_cast<float>(i) / steps);
      ImRect r(rect.Min + s.offset - ImVec2(grow, grow), rect.Max + s.offset + ImVec2(grow, grow));
      list->AddRectFilled(r.Min, r.Max, to_imgui(at_opacity(s.colour, 1.0f / steps)),
                          style.radius + grow);
    }
  }
  if (style.fill.a > 0) list->AddRectFilled(rect.Min, rect.Max, to_imgui(style.fill), style.radius);
  if (style.stroke.a > 0 && style.stroke_width > 0) {
    const float half = style.stroke_width * 0.5f;
    list->AddRect(rect.Min + ImVec2(half, half), rect.Max - ImVec2(half, half),
                  to_imgui(style.stroke), std::max(0.0f, style.radius - half), 0,
                  style.stroke_width);
  }
}

}  // namespace morv_native::ui
