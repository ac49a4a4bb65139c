// Colours as the views write them: 8-bit RGBA stored premultiplied, the way
// the Parts of the design give them ("#RRGGBB at opacity p", "#RRGGBB with
// alpha a"). ImGui blends straight alpha, so `to_imgui` is the one place
// where a stored colour becomes what ImGui draws. Pure values.
#pragma once

#include <imgui.h>

#include <cstdint>

namespace morv_native::ui {

struct Color32 {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 0;  // r, g and b are already multiplied by a / 255

  bool operator==(const Color32&) const = default;
};

// An opaque colour from 0xRRGGBB.
constexpr Color32 hex(std::uint32_t rgb) {
  return {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
          static_cast<std::uint8_t>(rgb), 255};
}

inline constexpr Color32 kTransparent{0, 0, 0, 0};
inline constexpr Color32 kBlack = hex(0x000000);

// The unmultiplied colour `opaque` with alpha `alpha`, in stored form (each
// channel times alpha / 255, rounded).
Color32 with_alpha(Color32 opaque, std::uint8_t alpha);
// All four stored channels multiplied by `opacity` and rounded.
Color32 at_opacity(Color32 colour, float opacity);

// Straight alpha for ImGui: each channel divided by alpha (rounded, at most
// 255); fully transparent gives 0.
ImU32 to_imgui(Color32 colour);
ImVec4 to_imgui_vec4(Color32 colour);

}  // namespace morv_native::ui
