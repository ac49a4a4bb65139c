// The window's icon as the window system takes it: 8-bit RGBA pixels, rows
// top to bottom.
#pragma once

#include <cstdint>
#include <vector>

namespace morv_native::ui {

struct IconImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width x height x 4
};

}  // namespace morv_native::ui
