// The application icon's decoding: an RGBA PNG gives its pixels as stored,
// and what is not a whole PNG gives the decoder's reason, which start-up
// reports as fatal.
#include "app/app_icon.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

namespace morv_native {
namespace {

// 2 by 1, 8-bit RGBA: opaque red, then blue at half alpha.
const std::vector<unsigned char> kTwoPixels = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
    0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0xf4,
    0x22, 0x7f, 0x8a, 0x00, 0x00, 0x00, 0x0e, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8,
    0xcf, 0xc0, 0x00, 0x42, 0x0d, 0x00, 0x0f, 0x7a, 0x03, 0x7e, 0x77, 0xe9, 0x7f, 0x97, 0x00,
    0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

TEST(AppIcon, GivesTheStoredPixelsAsRgba) {
  auto image = decode_png_rgba(kTwoPixels);
  ASSERT_TRUE(image) << image.error();
  EXPECT_EQ(image->width, 2);
  EXPECT_EQ(image->height, 1);
  EXPECT_EQ(image->rgba, (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 0, 255, 128}));
}

TEST(AppIcon, TheEmbeddedIconIs1024Square) {
  auto image = decode_app_icon();
  ASSERT_TRUE(image) << image.error();
  EXPECT_EQ(image->width, 1024);
  EXPECT_EQ(image->height, 1024);
  EXPECT_EQ(image->rgba.size(), 1024u * 1024u * 4u);
}

TEST(AppIcon, WhatIsNotAWholePngGivesAReason) {
  const std::vector<unsigned char> truncated(kTwoPixels.begin(), kTwoPixels.begin() + 45);
  const std::vector<unsigned char> gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0};
  // The same image with a header (and its checksum) claiming a million
  // pixels a side: terabytes that must not be asked for.
  std::vector<unsigned char> huge = kTwoPixels;
  const unsigned char huge_header[] = {0x00, 0x0f, 0x42, 0x40, 0x00, 0x0f, 0x42, 0x40, 0x08,
                                       0x06, 0x00, 0x00, 0x00, 0x5c, 0x6d, 0x38, 0x7d};
  std::copy(std::begin(huge_header), std::end(huge_header), huge.begin() + 16);
  const struct {
    const char* why;
    std::vector<unsigned char> bytes;
  } cases[] = {
      {"nothing at all", {}},
      {"another format's signature", gif},
      {"cut off inside the image data", truncated},
      {"larger than any icon", huge},
  };
  for (const auto& c : cases) {
    auto image = decode_png_rgba(c.bytes);
    ASSERT_FALSE(image) << c.why;
    EXPECT_FALSE(image.error().empty()) << c.why;
  }
}

}  // namespace
}  // namespace morv_native
