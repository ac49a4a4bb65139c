#include "platform/titlebar_gesture.hpp"

namespace morv_native {

void handle_titlebar_gesture(const ui::Context& ctx, const ui::Response& response) {
  ui::WindowControl* window = ctx.window();
  if (window == nullptr) return;
  if (response.clicked && ctx.input().primary_double_click()) {
    window->set_maximised(!window->maximised().value_or(false));
    return;
  }
  if (response.drag_started && response.dragging) window->start_drag();
}

}  // namespace morv_native
