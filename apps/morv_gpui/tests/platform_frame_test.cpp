// The frame state kept from the window's callbacks: what ImGui reads at the
// start of a frame after each sequence of callbacks, with no question asked
// of the window system.
#include "ui/platform_frame.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <optional>

namespace morv_native::testing {
namespace {

using ui::PlatformFrame;

// A HiDPI window with the pointer over it.
PlatformFrame::Start hidpi_window() {
  PlatformFrame::Start start;
  start.window_width = 1000;
  start.window_height = 700;
  start.framebuffer_width = 2000;
  start.framebuffer_height = 1400;
  start.pointer = ImVec2(100, 50);
  return start;
}

struct Case {
  const char* why;
  std::function<void(PlatformFrame&)> earlier;  // callbacks before a first frame
  std::function<void(PlatformFrame&)> events;   // then callbacks before the frame checked
  ImVec2 display;
  ImVec2 scale;
  std::optional<ImVec2> pointer;  // none: ImGui's "no pointer"
  bool left_down;
  bool release_pending;
  bool left_down_next;  // on one more frame with no callbacks
};

void nothing(PlatformFrame&) {}

TEST(PlatformFrame, CallbackSequencesGiveTheFrameState) {
  const Case cases[] = {
      {"nothing happened: the window as it started",
       nothing,
       nothing,
       {1000, 700},
       {2, 2},
       ImVec2(100, 50),
       false,
       false,
       false},
      {"a resize sets the display and keeps the scale",
       nothing,
       [](PlatformFrame& p) {
         p.on_window_size(800, 600);
         p.on_framebuffer_size(1600, 1200);
       },
       {800, 600},
       {2, 2},
       ImVec2(100, 50),
       false,
       false,
       false},
      {"a move to a monitor of another scale changes only the framebuffer",
       nothing,
       [](PlatformFrame& p) { p.on_framebuffer_size(1000, 700); },
       {1000, 700},
       {1, 1},
       ImVec2(100, 50),
       false,
       false,
       false},
      {"a minimised window keeps the last scale",
       nothing,
       [](PlatformFrame& p) {
         p.on_window_size(0, 0);
         p.on_framebuffer_size(0, 0);
       },
       {0, 0},
       {2, 2},
       ImVec2(100, 50),
       false,
       false,
       false},
      {"the pointer moves",
       nothing,
       [](PlatformFrame& p) { p.on_cursor(10.5, 20); },
       {1000, 700},
       {2, 2},
       ImVec2(10.5f, 20),
       false,
       false,
       false},
      {"the pointer leaves: nothing is hovered",
       nothing,
       [](PlatformFrame& p) {
         p.on_cursor(999, 20);
         p.on_enter(false);
       },
       {1000, 700},
       {2, 2},
       std::nullopt,
       false,
       false,
       false},
      {"the pointer comes back",
       [](PlatformFrame& p) { p.on_enter(false); },
       [](PlatformFrame& p) {
         p.on_enter(true);
         p.on_cursor(5, 6);
       },
       {1000, 700},
       {2, 2},
       ImVec2(5, 6),
       false,
       false,
       false},
      {"a drag past the window's edge keeps following the pointer",
       [](PlatformFrame& p) { p.on_button(0, true); },
       [](PlatformFrame& p) {
         p.on_cursor(-40, 30);
         p.on_enter(false);
       },
       {1000, 700},
       {2, 2},
       ImVec2(-40, 30),
       true,
       false,
       true},
      {"a press and release within one poll show as held for one frame",
       nothing,
       [](PlatformFrame& p) {
         p.on_button(0, true);
         p.on_button(0, false);
       },
       {1000, 700},
       {2, 2},
       ImVec2(100, 50),
       true,
       true,
       false},
      {"a release ends the button's hold",
       [](PlatformFrame& p) { p.on_button(0, true); },
       [](PlatformFrame& p) { p.on_button(0, false); },
       {1000, 700},
       {2, 2},
       ImVec2(100, 50),
       false,
       false,
       false},
      {"focus lost during a drag outside ends the drag and the pointer",
       [](PlatformFrame& p) { p.on_button(0, true); },
       [](PlatformFrame& p) {
         p.on_cursor(-40, 30);
         p.on_enter(false);
         p.on_focus(false);
       },
       {1000, 700},
       {2, 2},
       std::nullopt,
       false,
       false,
       false},
      {"focus lost with the pointer over the window: hover goes on",
       nothing,
       [](PlatformFrame& p) { p.on_focus(false); },
       {1000, 700},
       {2, 2},
       ImVec2(100, 50),
       false,
       false,
       false},
      {"buttons ImGui has no slot for are ignored",
       nothing,
       [](PlatformFrame& p) {
         p.on_button(7, true);
         p.on_button(-1, true);
       },
       {1000, 700},
       {2, 2},
       ImVec2(100, 50),
       false,
       false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    PlatformFrame platform(hidpi_window());
    ImGuiIO io;
    c.earlier(platform);
    platform.begin(io, 1.0);
    c.events(platform);
    platform.begin(io, 1.1);
    EXPECT_EQ(io.DisplaySize.x, c.display.x);
    EXPECT_EQ(io.DisplaySize.y, c.display.y);
    EXPECT_EQ(io.DisplayFramebufferScale.x, c.scale.x);
    EXPECT_EQ(io.DisplayFramebufferScale.y, c.scale.y);
    const ImVec2 pointer = c.pointer.value_or(ImVec2(-FLT_MAX, -FLT_MAX));
    EXPECT_EQ(io.MousePos.x, pointer.x);
    EXPECT_EQ(io.MousePos.y, pointer.y);
    EXPECT_EQ(io.MouseDown[0], c.left_down);
    EXPECT_FALSE(io.MouseDown[1]);
    EXPECT_EQ(platform.release_pending(), c.release_pending);
    platform.begin(io, 1.2);
    EXPECT_EQ(io.MouseDown[0], c.left_down_next);
    EXPECT_FALSE(platform.release_pending());
  }
}

TEST(PlatformFrame, TimeStepIsNeverZeroOrNegative) {
  PlatformFrame platform(hidpi_window());
  ImGuiIO io;
  platform.begin(io, 5.0);
  EXPECT_FLOAT_EQ(io.DeltaTime, 1.0f / 60.0f) << "the first frame has no step before it";
  platform.begin(io, 5.25);
  EXPECT_FLOAT_EQ(io.DeltaTime, 0.25f);
  platform.begin(io, 5.25);
  EXPECT_GT(io.DeltaTime, 0.0f) << "two frames within the clock's resolution";
  platform.begin(io, 5.0);
  EXPECT_GT(io.DeltaTime, 0.0f) << "a clock that went back";
}

TEST(PlatformFrame, CursorShapeIsSetOnlyWhenItChanges) {
  PlatformFrame platform(hidpi_window());
  EXPECT_EQ(platform.cursor_change(ImGuiMouseCursor_Arrow), ImGuiMouseCursor_Arrow);
  EXPECT_EQ(platform.cursor_change(ImGuiMouseCursor_Arrow), std::nullopt);
  EXPECT_EQ(platform.cursor_change(ImGuiMouseCursor_TextInput), ImGuiMouseCursor_TextInput);
  EXPECT_EQ(platform.cursor_change(ImGuiMouseCursor_None), ImGuiMouseCursor_None);
  EXPECT_EQ(platform.cursor_change(ImGuiMouseCursor_None), std::nullopt);
  EXPECT_EQ(platform.cursor_change(ImGuiMouseCursor_Arrow), ImGuiMouseCursor_Arrow);
}

}  // namespace
}  // namespace morv_native::testing
