#include "ui/titlebar_gesture.hpp"

namespace morv_native::ui {

void handle_titlebar_gesture(const Context& ctx, const Response& response) {
  WindowControl* window = ctx.window();
  if (window == nullptr) return;
  // The release that completes a double click is in this frame's events;
  // ImGui reports the click in this frame or, when the press and release
  // came in one poll, in the next, so a press held on the strip counts too.
  if ((response.clicked || response.held) && ctx.input().primary_double_click()) {
    window->set_maximised(!window->maximised().value_or(false));
    return;
  }
  if (response.drag_started && response.dragging) window->start_drag();
}

}  // namespace morv_native::ui
