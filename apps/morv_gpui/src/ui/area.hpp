// Floating areas above the panels: the modal window in the ordinary layer,
// the agent picker and the toast in the foreground layer. An area is an
// ImGui window that sizes itself to its contents, painted with our own
// `FrameStyle` (ImGui's background is switched off), never moved by the
// user. Begin and end are strictly paired.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>
#include <optional>

#include "ui/frame_style.hpp"

namespace morv_native::ui {

class Context;

enum class Layer { Middle, Foreground };

struct AreaOptions {
  ImVec2 pos;          // where `pivot` of the area goes
  ImVec2 pivot{0, 0};  // (1, 1): `pos` is the bottom-right corner
  Layer layer = Layer::Middle;
  FrameStyle frame;
  float min_content_width = 0;
  float max_content_width = FLT_MAX;
  // The contents' size when the caller knows it. ImGui hides a window that
  // sizes itself for its first frame; a known size draws at once.
  std::optional<ImVec2> content_size;
  // Appears over a tenth of a second of input time after it was hidden;
  // the frame's context is told that each frame of the fade differs.
  const Context* fade_in = nullptr;
};

// Returns whether the contents should be drawn (they may always be).
bool begin_area(const char* id, const AreaOptions& options);
// The area's outer rectangle in this frame.
ImRect end_area();

}  // namespace morv_native::ui
