#include "ui/colour.hpp"

#include <algorithm>
#include <cmath>

namespace morv_native::ui {
namespace {

std::uint8_t round_byte(float v) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

}  // namespace

Color32 with_alpha(Color32 opaque, std::uint8_t alpha) {
  const float f = static_cast<float>(alpha) / 255.0f;
  return {round_byte(opaque.r * f), round_byte(opaque.g * f), round_byte(opaque.b * f), alpha};
}

Color32 at_opacity(Color32 colour, float opacity) {
  return {round_byte(colour.r * opacity), round_byte(colour.g * opacity),
          round_byte(colour.b * opacity), round_byte(colour.a * opacity)};
}

ImU32 to_imgui(Color32 c) {
  if (c.a == 0) return 0;
  if (c.a == 255) return IM_COL32(c.r, c.g, c.b, 255);  // most colours: nothing to undo
  const float f = 255.0f / static_cast<float>(c.a);
  return IM_COL32(round_byte(c.r * f), round_byte(c.g * f), round_byte(c.b * f), c.a);
}

ImVec4 to_imgui_vec4(Color32 colour) { return ImGui::ColorConvertU32ToFloat4(to_imgui(colour)); }

}  // namespace morv_native::ui
