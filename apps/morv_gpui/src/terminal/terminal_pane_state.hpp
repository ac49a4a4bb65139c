// What the terminal pane keeps between frames: the palette it paints with,
// a pending request to take keyboard focus, and its copy of the screen.
// Owned by the application, used on the UI thread.
#pragma once

#include <cstdint>
#include <optional>

#include "morv_core/ids.hpp"
#include "terminal/terminal_palette.hpp"
#include "terminal/terminal_pane.hpp"

namespace morv_native {

struct TerminalPaneState {
  TerminalPalette palette;
  std::optional<morv_core::SessionId> focus_request;
  std::uint8_t focus_frames = 0;  // how many frames the request may still wait
  TerminalPaneMemory memory;
};

}  // namespace morv_native
