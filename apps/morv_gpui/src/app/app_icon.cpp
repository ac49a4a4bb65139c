#include "app/app_icon.hpp"

#include <stb/stb_image.h>

#include <climits>

#include "morv_icon_png.hpp"

namespace morv_native {

std::expected<ui::IconImage, std::string> decode_png_rgba(std::span<const unsigned char> png) {
  if (png.size() > static_cast<std::size_t>(INT_MAX)) return std::unexpected("image too large");
  int width = 0, height = 0, channels = 0;
  stbi_uc* pixels = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &width, &height,
                                          &channels, 4);
  if (pixels == nullptr) {
    const char* reason = stbi_failure_reason();
    return std::unexpected(reason != nullptr ? reason : "cannot decode");
  }
  ui::IconImage image;
  image.width = width;
  image.height = height;
  image.rgba.assign(pixels, pixels + static_cast<std::size_t>(width) * height * 4);
  stbi_image_free(pixels);
  return image;
}

std::expected<ui::IconImage, std::string> decode_app_icon() {
  return decode_png_rgba(std::span<const unsigned char>(kMorvIconPng, sizeof kMorvIconPng));
}

}  // namespace morv_native
