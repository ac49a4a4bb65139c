// What a frame hands to the application and its views: this frame's input
// events, the input clock, the screen, the fonts, repaint requests and the
// window commands; and what the frame says about its own timing, which the
// loop reads once it is built: the repaint cadence it asked for and when
// its picture next changes by time alone. Built by the shell (or by a
// test) around the ImGui frame that is being recorded; valid for one
// frame, on the UI thread.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <optional>

#include "ui/fonts.hpp"
#include "ui/input.hpp"
#include "ui/repaint.hpp"

namespace morv_native::ui {

// The window commands the title-bar gesture sends.
class WindowControl {
 public:
  virtual ~WindowControl() = default;
  // None when the window manager has not said.
  virtual std::optional<bool> maximised() const = 0;
  virtual void set_maximised(bool maximised) = 0;
  // Hands the pointer to the window manager, which moves the window with it.
  virtual void start_drag() = 0;
};

class Context {
 public:
  Context(const FrameInput& input, const Fonts& fonts, RepaintSignal& repaint,
          WindowControl* window)
      : input_(input), fonts_(fonts), repaint_(repaint), window_(window) {}

  const FrameInput& input() const { return input_; }
  const Fonts& fonts() const { return fonts_; }
  RepaintSignal& repaint() const { return repaint_; }
  WindowControl* window() const { return window_; }

  // Seconds of the input clock (ImGui's frame time, summed).
  double time() const { return ImGui::GetTime(); }
  ImRect screen_rect() const { return ImRect(ImVec2(0, 0), ImGui::GetIO().DisplaySize); }
  // Something changed that the next frame must show: it is built at once.
  void request_repaint() const { repaint_.request_repaint(); }
  // The cadence: a frame after `delay`, left out when nothing it reads has
  // changed by then.
  void request_repaint_after(std::chrono::milliseconds delay) const {
    repaint_.request_repaint_after(delay);
    if (!cadence_ || delay < *cadence_) cadence_ = delay;
  }
  // What this frame drew, or the state it left, changes by the input clock
  // alone at input time `time` (a blink, an expiry): the first frame due
  // from then on is built even when nothing else happened.
  void changes_at(double time) const {
    if (!next_change_ || time < *next_change_) next_change_ = time;
  }
  // The next frame differs from this one whatever happens (an animation).
  void changes_every_frame() const { changes_at(time()); }

  std::optional<double> next_change() const { return next_change_; }
  std::optional<std::chrono::milliseconds> cadence() const { return cadence_; }

 private:
  const FrameInput& input_;
  const Fonts& fonts_;
  RepaintSignal& repaint_;
  WindowControl* window_;
  mutable std::optional<double> next_change_;
  mutable std::optional<std::chrono::milliseconds> cadence_;
};

}  // namespace morv_native::ui
