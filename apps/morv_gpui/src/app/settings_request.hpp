// The process-wide Settings request: raised by the Settings shortcut (on
// Linux Ctrl+, or Super+, since there is no application menu; on macOS the
// menu item), taken once by the next frame.
#pragma once

#include <atomic>

#include "ui/input.hpp"

namespace morv_native {

extern std::atomic<bool> SETTINGS_REQUESTED;

void raise_settings_request();
// True once per raised request (atomic exchange with false).
bool take_settings_request();
// Raises the request when this frame's input holds the shortcut.
void raise_settings_on_shortcut(const ui::FrameInput& input);

}  // namespace morv_native
