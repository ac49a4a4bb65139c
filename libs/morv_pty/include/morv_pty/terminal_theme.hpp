// The colours a terminal session reports about itself: the foreground,
// background and cursor colours that answer colour queries and decide the
// COLORFGBG variable of a new session. Plain values.
#pragma once

#include <string>

#include "morv_pty/rgb_color.hpp"

namespace morv_pty {

struct TerminalTheme {
  RgbColor foreground{0xD8, 0xDD, 0xE5};
  RgbColor background{0x00, 0x00, 0x00};
  RgbColor cursor{0x72, 0xB7, 0xF2};
  bool operator==(const TerminalTheme&) const = default;
};

// "15;0" (light text on dark) when the background's weighted brightness,
// (r*299 + g*587 + b*114) >> 10, is below 125; otherwise "0;15".
std::string colorfgbg(const RgbColor& background);

// The answer to colour query `n` (10 foreground, 11 background, 12 cursor):
// ESC "]n;rgb:RRRR/GGGG/BBBB" ESC "\", each channel times 257 in four
// lower-case hexadecimal digits.
std::string colour_query_reply(int n, const RgbColor& colour);

}  // namespace morv_pty
