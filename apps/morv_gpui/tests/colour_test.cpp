// Stored (premultiplied) colours and their one conversion to what ImGui
// blends.
#include "ui/colour.hpp"

#include <gtest/gtest.h>

namespace morv_native::ui {
namespace {

TEST(Colour, TranslucentFormsAndConversionToStraightAlpha) {
  struct Case {
    const char* why;
    Color32 stored;
    Color32 expected_stored;
    ImU32 expected_imgui;
  };
  const Case cases[] = {
      {"opaque colours pass unchanged",
       hex(0xD97757),
       {0xD9, 0x77, 0x57, 255},
       IM_COL32(0xD9, 0x77, 0x57, 255)},
      {"an opacity scales all four channels",
       at_opacity(hex(0xD97757), 0.72f),
       {156, 86, 63, 184},
       IM_COL32(0xD8, 0x77, 0x57, 184)},
      {"an alpha premultiplies the colour",
       with_alpha(hex(0xE06C75), 30),
       {26, 13, 14, 30},
       IM_COL32(221, 111, 119, 30)},
      {"fully transparent draws nothing", kTransparent, {0, 0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.stored, c.expected_stored) << c.why;
    EXPECT_EQ(to_imgui(c.stored), c.expected_imgui) << c.why;
  }
}

}  // namespace
}  // namespace morv_native::ui
