#include "app/app_icon.hpp"

#include <png.h>

#include <cstring>

#include "morv_icon_png.hpp"

namespace morv_native {

std::expected<ui::IconImage, std::string> decode_png_rgba(std::span<const unsigned char> png) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0)
    return std::unexpected(std::string(image.message));
  // An icon is far smaller; a header claiming more would have the pixels'
  // size, which libpng counts in 32 bits, wrap or reach gigabytes before a
  // row is read.
  constexpr png_uint_32 kLargestSide = 16384;
  if (image.width > kLargestSide || image.height > kLargestSide) {
    png_image_free(&image);
    return std::unexpected("image too large");
  }
  image.format = PNG_FORMAT_RGBA;
  ui::IconImage decoded;
  decoded.width = static_cast<int>(image.width);
  decoded.height = static_cast<int>(image.height);
  // Decoded row by row straight into the pixels kept: no whole inflated
  // copy of the image, nor a second one of its pixels.
  decoded.rgba.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, decoded.rgba.data(), 0, nullptr) == 0) {
    std::string reason(image.message);
    png_image_free(&image);
    return std::unexpected(std::move(reason));
  }
  return decoded;
}

std::expected<ui::IconImage, std::string> decode_app_icon() {
  return decode_png_rgba(std::span<const unsigned char>(kMorvIconPng, sizeof kMorvIconPng));
}

}  // namespace morv_native
