// The theme's two derived texts: COLORFGBG and the colour-query answers.
#include "morv_pty/terminal_theme.hpp"

#include <fmt/format.h>

namespace morv_pty {

std::string colorfgbg(const RgbColor& background) {
  const unsigned brightness =
      (background.r * 299u + background.g * 587u + background.b * 114u) >> 10;
  return brightness < 125 ? "15;0" : "0;15";
}

std::string colour_query_reply(int n, const RgbColor& colour) {
  return fmt::format("\x1b]{};rgb:{:04x}/{:04x}/{:04x}\x1b\\", n, colour.r * 257u, colour.g * 257u,
                     colour.b * 257u);
}

}  // namespace morv_pty
