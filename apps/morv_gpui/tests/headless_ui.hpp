// Frames of the desktop's views without a window or a GPU: an ImGui
// context with no renderer (display 1080 x 720 points) in which the
// program's fonts and style are loaded, scripted input (the event list the
// views read plus the pointer state ImGui's widgets read), a window
// stand-in that records its commands, and queries over what a frame drew.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/context.hpp"
#include "ui/fonts.hpp"
#include "ui/input.hpp"
#include "ui/repaint.hpp"

namespace morv_native::testing {

// Records the window commands instead of sending them.
class FakeWindow final : public ui::WindowControl {
 public:
  std::optional<bool> maximised() const override { return maximised_; }
  void set_maximised(bool m) override {
    maximised_ = m;
    commands.push_back(m ? "maximise" : "restore");
  }
  void start_drag() override { commands.push_back("drag"); }

  std::optional<bool> maximised_;
  std::vector<std::string> commands;
};

struct FrameScript {
  std::vector<ui::InputEvent> events;
  std::optional<ImVec2> mouse;  // none: outside the window
  bool mouse_down = false;
  bool secondary_down = false;  // the right button
  double seconds = 1.0 / 60.0;  // input time this frame adds
};

class HeadlessUi {
 public:
  HeadlessUi();
  ~HeadlessUi();
  HeadlessUi(const HeadlessUi&) = delete;
  HeadlessUi& operator=(const HeadlessUi&) = delete;
  // Builds the font atlas (after fonts were added).
  void build_fonts();

 private:
  ImGuiContext* context_;
};

// Sets ImGui's pointer state and the frame's input time from `script`,
// starts ImGui's frame and returns the frame's input.
ui::FrameInput begin_frame(const FrameScript& script);

// An ImGui context with the program's fonts and style, and frames of
// scripted input in which a test draws what it tests.
class HeadlessViews {
 public:
  HeadlessViews();

  // One frame of `script`: `draw` runs between ImGui's new frame and its
  // render, given the frame's context.
  void frame(const FrameScript& script, const std::function<void(const ui::Context&)>& draw);

  FakeWindow window;
  ui::RepaintSignal repaint;
  ui::Fonts fonts;

 private:
  HeadlessUi ui_;
};

// Draw-data queries over the last rendered frame.
const ImDrawList* draw_list_of(const char* window_name);
// The bounding box of the vertices with exactly colour `colour` in `list`.
std::optional<ImRect> bounds_of_colour(const ImDrawList* list, ImU32 colour);

// The active tooltip or popup (`kind`) last drawn, none when none is.
const ImGuiWindow* shown_overlay(ImGuiWindowFlags kind);
// How far the vertices of colour `colour` in `window` keep from its left,
// top and right edges (the least of the three); none without such vertices.
std::optional<float> inset_of_colour(const ImGuiWindow& window, ImU32 colour);

// Events.
ui::InputEvent press(ImVec2 at, bool double_click = false);
ui::InputEvent release(ImVec2 at, bool double_click = false);
ui::InputEvent key_press(int key, std::uint8_t mods = 0);

}  // namespace morv_native::testing
