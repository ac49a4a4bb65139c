// A direct 24-bit colour: what a cell's colour may be, and what the terminal
// theme is made of. A plain value.
#pragma once

#include <cstdint>

namespace morv_pty {

struct RgbColor {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  bool operator==(const RgbColor&) const = default;
};

}  // namespace morv_pty
