// Our own title-bar strips behave like a native title bar: a double click
// maximises or restores the window, a primary-button drag moves it (through
// the window manager).
#pragma once

#include "ui/context.hpp"
#include "ui/panels.hpp"

namespace morv_native::ui {

// Sends at most one window command for this frame.
void handle_titlebar_gesture(const Context& ctx, const Response& response);

}  // namespace morv_native::ui
