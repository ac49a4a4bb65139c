// Panels: the window is cut into edge strips and a central rest, each an
// ImGui window that cannot move, resize or come to the front, filled with
// its colour, with a separator line along the inner edge of an edge panel.
// Each later panel takes what the earlier ones left.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <functional>

#include "ui/colour.hpp"

namespace morv_native::ui {

// What a region that senses clicks and drags reports for this frame.
struct Response {
  ImRect rect;
  bool hovered = false;
  bool clicked = false;  // a primary click (press and release) on it
  // The primary button went down on it and ImGui has not yet seen it come
  // up. A press and release within one poll show as held for one frame and
  // clicked in the next, whose recorded events no longer hold the release.
  bool held = false;
  bool drag_started = false;  // a primary drag began on it this frame
  bool dragging = false;      // held, and moved past the drag threshold
};

// The contents get the panel's rectangle; they draw inside its window.
using PanelContents = std::function<void(const ImRect&)>;

class Panels {
 public:
  Panels(ImRect screen, Color32 separator) : rest_(screen), separator_(separator) {}

  void left(const char* id, float width, Color32 fill, const PanelContents& contents);
  // The whole strip senses clicks and drags beneath its contents.
  Response top(const char* id, float height, Color32 fill, const PanelContents& contents);
  void bottom(const char* id, float height, Color32 fill, const PanelContents& contents);
  void central(const char* id, Color32 fill, const PanelContents& contents);

  const ImRect& remaining() const { return rest_; }

 private:
  enum class Edge { Left, Top, Bottom, None };
  Response panel(const char* id, const ImRect& rect, Color32 fill, Edge edge, bool sense,
                 const PanelContents& contents);

  ImRect rest_;
  Color32 separator_;
};

// A region at `rect` of the current window that senses primary clicks and
// drags; later items drawn over it keep their own input.
Response sense_area(const char* id, const ImRect& rect);

}  // namespace morv_native::ui
