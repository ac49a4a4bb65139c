#include "terminal/terminal_pane.hpp"

#include <chrono>
#include <cmath>
#include <string>
#include <utility>
#include <variant>

#include "morv_pty/pty_manager.hpp"
#include "terminal/terminal_input.hpp"
#include "terminal/terminal_paint.hpp"
#include "ui/colour.hpp"
#include "ui/fonts.hpp"
#include "ui/text.hpp"
#include "views/palette.hpp"

namespace morv_native {

namespace {

using namespace std::chrono_literals;

// The pane as one widget that holds keyboard focus the way a text field
// does: ImGui's active item, kept while nothing else is clicked. Its
// identity comes from the session, so each session has its own focus.
// While something covers the pane it holds no focus; what it had, and a
// click on it that closes the cover, give it the keyboard once uncovered.
bool pane_focus(const ImRect& rect, const morv_core::SessionId& session, bool requested,
                bool covered, TerminalPaneState& state) {
  ImGuiContext& g = *GImGui;
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const std::string name = "##terminal-" + session.to_string();
  const ImGuiID id = window->GetID(name.c_str());
  ImGui::ItemAdd(rect, id);
  const bool pressed = ImGui::IsMouseClicked(ImGuiMouseButton_Left);
  if (covered) {
    if (!std::exchange(state.covered, true) && state.had_focus == session) {
      state.give_back = session;
    }
    if (g.ActiveId == id) ImGui::ClearActiveID();
    // The window under the pointer is the pane's own, not a cover in front.
    if (pressed) state.clicked_through = g.HoveredWindow == window && rect.Contains(g.IO.MousePos);
    return false;
  }
  state.covered = false;
  const bool clicked_through = std::exchange(state.clicked_through, false);
  // Another widget took the keyboard when one drawn so far this frame holds
  // it (a closed form's field still names itself until the frame's end).
  const bool taken = g.ActiveId != 0 && g.ActiveIdIsAlive == g.ActiveId;
  const bool give_back = std::exchange(state.give_back, std::nullopt) == session && !taken;
  const bool hovered = ImGui::ItemHoverable(rect, id);
  if ((hovered && pressed) || requested || give_back || clicked_through) {
    if (g.ActiveId != id) ImGui::SetActiveID(id, window);
    ImGui::FocusWindow(window);
  } else if (g.ActiveId == id && pressed) {
    ImGui::ClearActiveID();  // a click elsewhere takes focus away
  }
  const bool focused = g.ActiveId == id;
  if (focused) {
    state.had_focus = session;
    state.keyboard = session;
    state.keyboard_item = id;
  } else if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
    // Lost for good once the click that took it is over: a click that opens
    // something covers the pane at its release, while it still counts.
    state.had_focus.reset();
  }
  if (!focused) return false;
  ImGui::KeepAliveID(id);
  // Other widgets still see the pointer; Tab, the arrows and Escape stay
  // with the terminal instead of moving ImGui's focus.
  g.ActiveIdAllowOverlap = true;
  ImGui::SetActiveIdUsingNavAndKeys();
  return true;
}

// The focused cursor turns from block to line and back at every half
// second of the input clock.
double next_blink(double time) { return (std::floor(time * 2.0) + 1.0) / 2.0; }

}  // namespace

bool advance_focus_request(TerminalPaneState& state, const morv_core::SessionId& session,
                           bool focused) {
  if (state.focus_request != session) return false;
  if (focused) {
    state.focus_request.reset();
    return false;
  }
  const std::uint8_t before = state.focus_frames;
  if (state.focus_frames > 0) --state.focus_frames;
  if (before < 2) {
    state.focus_request.reset();
    return false;
  }
  return true;
}

void confirm_terminal_keyboard(TerminalPaneState& state, bool covered) {
  if (covered || GImGui->ActiveId != state.keyboard_item) state.keyboard.reset();
}

bool send_terminal_keys_ahead(morv_pty::PtyManager& pty, std::vector<ui::InputEvent>& events,
                              TerminalPaneState& state) {
  if (!state.keyboard || events.empty()) return false;
  for (const ui::InputEvent& event : events) {
    if (std::holds_alternative<ui::PointerEvent>(event) ||
        std::holds_alternative<ui::ScrollEvent>(event))
      return false;
  }
  // Its modes may have changed since the last frame; the frame's own
  // snapshot then finds this one up to date.
  morv_pty::TerminalSnapshot& screen = state.screen;
  if (!pty.terminal_snapshot_into(*state.keyboard, screen)) return false;
  const std::string bytes =
      terminal_input_bytes(events, {screen.app_cursor, screen.bracketed_paste});
  if (bytes.empty() || !pty.write(*state.keyboard, bytes)) return false;
  events.clear();
  return true;
}

void show_terminal_pane(const ui::Context& ctx, morv_pty::PtyManager& pty,
                        const TerminalPaneInputs& in, TerminalPaneState& state) {
  ctx.request_repaint_after(33ms);
  ImDrawList* painter = ImGui::GetWindowDrawList();
  painter->AddRectFilled(in.rect.Min, in.rect.Max,
                         ui::to_imgui(to_colour32(in.palette.background)));

  const bool focused =
      pane_focus(in.rect, in.session, state.focus_request == in.session, in.covered, state);
  // A request waits while the pane is covered.
  if (!in.covered && advance_focus_request(state, in.session, focused)) {
    ctx.request_repaint_after(16ms);
    ctx.changes_every_frame();
  }

  ImFont* font = ctx.fonts().get(ui::Family::Terminal, ui::Fonts::kTerminalPoints);
  const CellMetrics metrics = cell_metrics(font);
  const ImRect inner(in.rect.Min + ImVec2(10, 8), in.rect.Max - ImVec2(10, 8));
  const GridSize grid = terminal_grid_size(inner.GetSize(), metrics);
  (void)pty.resize(in.session, grid.cols, grid.rows);

  morv_pty::TerminalSnapshot& screen = state.screen;
  if (!pty.terminal_snapshot_into(in.session, screen)) {
    painter->AddText(font, ui::font_size(font), inner.Min, ui::to_imgui(colour::kMutedText),
                     "Starting coding agent…");
    return;
  }

  painter->PushClipRect(inner.Min, inner.Max, true);
  const ImRect clip(painter->GetClipRectMin(), painter->GetClipRectMax());
  painter->PopClipRect();
  state.cells.paint({in.session, font, &ctx.fonts().terminal_glyphs(), in.palette, metrics,
                     inner.Min, clip, focused, ctx.time()},
                    state.styles, screen);
  if (focused && cursor_mark(screen, in.palette, metrics, inner.Min, focused, ctx.time())) {
    ctx.changes_at(next_blink(ctx.time()));
  }

  if (!focused) return;
  const std::string bytes =
      terminal_input_bytes(ctx.input().events, {screen.app_cursor, screen.bracketed_paste});
  if (bytes.empty()) return;
  (void)pty.write(in.session, bytes);
  ctx.request_repaint();
}

}  // namespace morv_native
