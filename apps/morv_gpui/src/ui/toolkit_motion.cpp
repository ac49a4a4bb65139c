#include "ui/toolkit_motion.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace morv_native::ui {

namespace {

// ImGui's text cursor shows while its timer is below zero (just after
// typing) and then for the first 0.8 s of every 1.2 s.
constexpr float kBlinkPeriod = 1.2f;
constexpr float kBlinkShown = 0.8f;

// A window that appeared hides for its first frame; one that sizes itself
// fits over its first two. (A child window scrolled out of sight is hidden
// for good, so that counter says nothing.)
bool settling(const ImGuiWindow& window) {
  return window.Appearing || window.HiddenFramesCannotSkipItems > 0 ||
         window.HiddenFramesForRenderOnly > 0 || window.AutoFitFramesX > 0 ||
         window.AutoFitFramesY > 0 || window.ScrollTarget.x < FLT_MAX ||
         window.ScrollTarget.y < FLT_MAX;
}

// A window that fits its contents takes the size they needed one frame
// late: contents that need another size than the window was fitted to (a
// tooltip whose text changed) show clipped or loose until the next frame.
bool refitting(const ImGuiWindow& window) {
  if ((window.Flags & ImGuiWindowFlags_AlwaysAutoResize) == 0 || window.Collapsed) return false;
  const ImVec2 reach = ImMax(window.DC.CursorMaxPos, window.DC.IdealMaxPos);
  const ImVec2 ideal(IM_FLOOR(reach.x - window.DC.CursorStartPos.x),
                     IM_FLOOR(reach.y - window.DC.CursorStartPos.y));
  return ideal.x != window.ContentSizeIdeal.x || ideal.y != window.ContentSizeIdeal.y;
}

bool anything_held(const ImGuiIO& io) {
  return std::any_of(std::begin(io.MouseDown), std::end(io.MouseDown), [](bool d) { return d; }) ||
         std::any_of(std::begin(io.KeysDown), std::end(io.KeysDown), [](bool d) { return d; });
}

// Seconds until the active text field's cursor next shows or hides.
std::optional<double> blink_in(const ImGuiContext& g) {
  const ImGuiInputTextState& state = g.InputTextState;
  if (!g.IO.ConfigInputTextCursorBlink || state.ID == 0 || g.ActiveId != state.ID) {
    return std::nullopt;
  }
  const float anim = state.CursorAnim;
  if (anim <= 0.0f) return kBlinkShown - anim;
  const float phase = std::fmod(anim, kBlinkPeriod);
  return phase <= kBlinkShown ? kBlinkShown - phase : kBlinkPeriod - phase;
}

}  // namespace

std::optional<double> toolkit_changes_at() {
  const ImGuiContext& g = *GImGui;
  if (anything_held(g.IO)) return g.Time;
  for (const ImGuiWindow* window : g.Windows) {
    if (window->Active && (settling(*window) || refitting(*window))) return g.Time;
  }
  if (const std::optional<double> blink = blink_in(g)) return g.Time + *blink;
  return std::nullopt;
}

}  // namespace morv_native::ui
