// The application icon embedded in the program: a 1024 by 1024 RGBA PNG of
// Morv's own artwork (assets/morv-icon.png), decoded at start-up.
#pragma once

#include <expected>
#include <span>
#include <string>

#include "ui/icon_image.hpp"

namespace morv_native {

// The embedded icon's pixels.
std::expected<ui::IconImage, std::string> decode_app_icon();
// Any PNG's pixels as 8-bit RGBA; the error is the decoder's reason.
std::expected<ui::IconImage, std::string> decode_png_rgba(std::span<const unsigned char> png);

}  // namespace morv_native
