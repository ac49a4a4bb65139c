// The application's look for ImGui's own widgets, set once when the app is
// built, and the colours the views share.
#pragma once

#include "ui/colour.hpp"

namespace morv_native {

namespace colour {
inline constexpr ui::Color32 kBrightText = ui::hex(0xD8DDE5);
inline constexpr ui::Color32 kMenuText = ui::hex(0xB8C0CC);
inline constexpr ui::Color32 kMutedText = ui::hex(0x919AA8);
inline constexpr ui::Color32 kDescriptionText = ui::hex(0x6F7886);
inline constexpr ui::Color32 kBorder = ui::hex(0x2A2F36);
inline constexpr ui::Color32 kSelectedTabFill = ui::hex(0x222831);
inline constexpr ui::Color32 kMenuHoverFill = ui::hex(0x181C21);
inline constexpr ui::Color32 kWindowBackground = ui::hex(0x0B0D10);
inline constexpr ui::Color32 kPopoverFill = ui::hex(0x14171B);
inline constexpr ui::Color32 kDanger = ui::hex(0xE06C75);
inline constexpr ui::Color32 kSuccess = ui::hex(0x6BBF7A);
inline constexpr ui::Color32 kAttention = ui::hex(0xD9A441);
}  // namespace colour

// Sets the style of the current ImGui context.
void apply_app_style();

}  // namespace morv_native
