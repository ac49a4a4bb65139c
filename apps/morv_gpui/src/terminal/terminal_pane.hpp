// The terminal pane: the live session of the selected thread, sized to the
// central area, painted from a fresh snapshot and fed the frame's input,
// all through `PtyManager` on the UI thread: resize, snapshot, then one
// write, each once per frame.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdint>
#include <optional>

#include "morv_core/ids.hpp"
#include "morv_pty/terminal_snapshot.hpp"
#include "terminal/terminal_paint.hpp"
#include "terminal/terminal_palette.hpp"
#include "ui/context.hpp"

namespace morv_pty {
class PtyManager;
}

namespace morv_native {

inline constexpr std::uint8_t kTerminalFocusFrames = 12;

// A request that the pane of one session take keyboard focus, waiting a few
// frames for it (the fields of `MorvApp`).
struct FocusRequest {
  std::optional<morv_core::SessionId>& session;
  std::uint8_t& frames;
};

// After the pane of `session` was drawn: a request for it ends once the pane
// has focus or has waited its frames out; requests for other sessions stay.
// True when the next frame should try again.
bool settle_focus_request(FocusRequest request, const morv_core::SessionId& session, bool focused);

// The pane's copy of the screen, whose storage is taken again rather than
// made anew every frame, and the styles it has drawn.
struct TerminalPaneMemory {
  morv_pty::TerminalSnapshot screen;
  TerminalStyles styles;
  // The session whose pane had the keyboard at the end of the last frame
  // nothing covered it.
  std::optional<morv_core::SessionId> had_focus;
  // Something covers the pane since the last frame it was drawn.
  bool covered = false;
  // The pane had the keyboard when something covered it (however that
  // opened: a click elsewhere takes the keyboard before the pane is drawn)
  // and takes it back once nothing does, unless another widget took it.
  std::optional<morv_core::SessionId> give_back;
  // The primary button went down on the pane while it was covered: that
  // click closes what covers it and gives the pane the keyboard.
  bool clicked_through = false;
};

struct TerminalPaneInputs {
  ImRect rect;  // the central rectangle
  morv_core::SessionId session;
  const TerminalPalette& palette;
  FocusRequest focus;
  // A modal, the agent picker, a menu or a popup is open: it takes the
  // keys, and the pane sends the agent nothing.
  bool covered = false;
  // What the pane keeps from frame to frame.
  TerminalPaneMemory& memory;
};

void show_terminal_pane(const ui::Context& ctx, morv_pty::PtyManager& pty,
                        const TerminalPaneInputs& in);

}  // namespace morv_native
