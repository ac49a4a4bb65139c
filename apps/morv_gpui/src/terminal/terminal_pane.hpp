// The terminal pane: the live session of the selected thread, sized to the
// central area, painted from a fresh snapshot and fed the frame's input,
// all through `PtyManager` on the UI thread: resize, snapshot, then one
// write, each once per frame. Keys that come between frames may go out
// before the next one, to the pane that held the keyboard, and their echo
// be shown before it (terminal_cells).
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdint>
#include <optional>

#include "morv_core/ids.hpp"
#include "morv_pty/terminal_snapshot.hpp"
#include "terminal/terminal_cells.hpp"
#include "terminal/terminal_paint.hpp"
#include "terminal/terminal_palette.hpp"
#include "ui/context.hpp"

namespace morv_pty {
class PtyManager;
}

namespace morv_native {

inline constexpr std::uint8_t kTerminalFocusFrames = 12;

// What the pane keeps between frames: a pending request that the pane of
// one session take the keyboard, its copy of the screen (whose storage is
// taken again rather than made anew every frame), the styles it has drawn
// and who had the keyboard. Owned by the application, used on the UI
// thread.
struct TerminalPaneState {
  std::optional<morv_core::SessionId> focus_request;
  std::uint8_t focus_frames = 0;  // how many frames the request may still wait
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
  // The session whose pane held the keyboard when the last frame ended,
  // with nothing covering it, and the pane's item: keys that come before
  // the next frame go straight to that session.
  std::optional<morv_core::SessionId> keyboard;
  ImGuiID keyboard_item = 0;
  // The cells the last frame painted, over the central area.
  TerminalCells cells;

  // Asks the pane of `session` (none: of no session) to take the keyboard,
  // waiting up to `kTerminalFocusFrames` frames for it.
  void request_focus(const std::optional<morv_core::SessionId>& session) {
    focus_request = session;
    focus_frames = kTerminalFocusFrames;
  }
};

// After the pane of `session` was drawn: a request for it ends once the pane
// has focus or has waited its frames out; requests for other sessions stay.
// True when the next frame should try again.
bool advance_focus_request(TerminalPaneState& state, const morv_core::SessionId& session,
                           bool focused);

struct TerminalPaneInputs {
  ImRect rect;  // the central rectangle
  morv_core::SessionId session;
  const TerminalPalette& palette;
  // A modal, the agent picker, a menu or a popup is open: it takes the
  // keys, and the pane sends the agent nothing.
  bool covered = false;
};

void show_terminal_pane(const ui::Context& ctx, morv_pty::PtyManager& pty,
                        const TerminalPaneInputs& in, TerminalPaneState& state);

// At the end of a frame: the pane keeps `keyboard` only while it still
// holds ImGui's active item and nothing (`covered`) opened over it later in
// the frame.
void confirm_terminal_keyboard(TerminalPaneState& state, bool covered);

// Before a frame: sends what `events` types (keys, text, pastes) to the
// session whose pane held the keyboard when the last frame ended, with the
// screen's current modes, as that pane would in the frame, and takes the
// events out. Nothing is sent while no pane holds the keyboard or when any
// other input came along (a click may move the keyboard elsewhere), and
// nor when the events type nothing. True when bytes were written.
bool send_terminal_keys_ahead(morv_pty::PtyManager& pty, std::vector<ui::InputEvent>& events,
                              TerminalPaneState& state);

}  // namespace morv_native
