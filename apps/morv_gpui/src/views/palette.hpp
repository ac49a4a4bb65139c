// Every colour the desktop's views and its style are drawn in, each named
// once here and used by that name everywhere. Opaque colours are written
// 0xRRGGBB; a translucent one is given in its stored, premultiplied form
// (see ui/colour.hpp), the way it is specified. Pure values.
#pragma once

#include "ui/colour.hpp"

namespace morv_native::colour {

// Surfaces. The window background, the central area and text edits are
// `ui::kBlack`.
inline constexpr ui::Color32 kWindowBackground = ui::hex(0x0B0D10);  // panels, bars, modal frame
inline constexpr ui::Color32 kPopoverFill = ui::hex(0x14171B);       // popovers, toast, modal cards
inline constexpr ui::Color32 kWidgetFill = ui::hex(0x15191E);        // idle buttons, chips

// Lines and borders.
inline constexpr ui::Color32 kBorder = ui::hex(0x2A2F36);
inline constexpr ui::Color32 kListSeparator = ui::hex(0x1D2228);  // between sidebar projects

// Text, brightest first.
inline constexpr ui::Color32 kBrightText = ui::hex(0xD8DDE5);       // titles, emphasis
inline constexpr ui::Color32 kMenuText = ui::hex(0xB8C0CC);         // body text
inline constexpr ui::Color32 kMutedText = ui::hex(0x919AA8);        // secondary labels, idle icons
inline constexpr ui::Color32 kDescriptionText = ui::hex(0x6F7886);  // captions

// Rows and buttons under the pointer or chosen.
inline constexpr ui::Color32 kSelectedTabFill = ui::hex(0x222831);  // selected or highlighted
inline constexpr ui::Color32 kMenuHoverFill = ui::hex(0x181C21);    // hovered
inline constexpr ui::Color32 kIconButtonHover = ui::hex(0x333333);  // sidebar icon buttons
inline constexpr ui::Color32 kCurrentPickerRow{0x18, 0x1D, 0x23, 0xB8};
inline constexpr ui::Color32 kCurrentAgentTile{0x1B, 0x1F, 0x26, 0xC7};
inline constexpr ui::Color32 kAgentTile{0x08, 0x0A, 0x0C, 0xC2};

// Accents.
inline constexpr ui::Color32 kAccent = ui::hex(0x72B7F2);  // blue
inline constexpr ui::Color32 kSuccess = ui::hex(0x6BBF7A);
inline constexpr ui::Color32 kAttention = ui::hex(0xD9A441);
inline constexpr ui::Color32 kDanger = ui::hex(0xE06C75);  // errors, danger, removal

// A thread row while its removal is pending.
inline constexpr ui::Color32 kRemovalSweepLine{0x8B, 0x43, 0x49, 0x9E};
inline constexpr ui::Color32 kRemovalDot{0xAF, 0x54, 0x5B, 0xC7};
inline constexpr ui::Color32 kRemovalTitle{0x68, 0x6F, 0x79, 0xB8};
inline constexpr ui::Color32 kRemovalLabel{0xC5, 0x5F, 0x67, 0xE0};

// One colour per agent kind, wherever the agent is shown.
inline constexpr ui::Color32 kPiAgent = kAccent;
inline constexpr ui::Color32 kCodexAgent = ui::hex(0x74C6A2);
inline constexpr ui::Color32 kClaudeAgent = ui::hex(0xD97757);
inline constexpr ui::Color32 kCustomAgent = kMutedText;

}  // namespace morv_native::colour
