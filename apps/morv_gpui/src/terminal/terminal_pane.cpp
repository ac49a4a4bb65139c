#include "terminal/terminal_pane.hpp"

#include <chrono>
#include <string>
#include <utility>

#include "morv_pty/pty_manager.hpp"
#include "terminal/terminal_input.hpp"
#include "terminal/terminal_paint.hpp"
#include "ui/colour.hpp"
#include "ui/fonts.hpp"
#include "ui/text.hpp"

namespace morv_native {

namespace {

using namespace std::chrono_literals;

constexpr ui::Color32 kStartingText = ui::hex(0x919AA8);

// The pane as one widget that holds keyboard focus the way a text field
// does: ImGui's active item, kept while nothing else is clicked. Its
// identity comes from the session, so each session has its own focus.
bool pane_focus(const ImRect& rect, const morv_core::SessionId& session, bool requested,
                bool covered, bool& refocus) {
  ImGuiContext& g = *GImGui;
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const std::string name = "##terminal-" + session.to_string();
  const ImGuiID id = window->GetID(name.c_str());
  ImGui::ItemAdd(rect, id);
  if (covered) {
    if (g.ActiveId == id) {
      ImGui::ClearActiveID();
      refocus = true;
    }
    return false;
  }
  const bool hovered = ImGui::ItemHoverable(rect, id);
  const bool pressed = ImGui::IsMouseClicked(ImGuiMouseButton_Left);
  if ((hovered && pressed) || requested || std::exchange(refocus, false)) {
    if (g.ActiveId != id) ImGui::SetActiveID(id, window);
    ImGui::FocusWindow(window);
  } else if (g.ActiveId == id && pressed) {
    ImGui::ClearActiveID();  // a click elsewhere takes focus away
  }
  if (g.ActiveId != id) return false;
  ImGui::KeepAliveID(id);
  // Other widgets still see the pointer; Tab, the arrows and Escape stay
  // with the terminal instead of moving ImGui's focus.
  g.ActiveIdAllowOverlap = true;
  ImGui::SetActiveIdUsingNavAndKeys();
  return true;
}

}  // namespace

bool settle_focus_request(FocusRequest request, const morv_core::SessionId& session, bool focused) {
  if (request.session != session) return false;
  if (focused) {
    request.session.reset();
    return false;
  }
  const std::uint8_t before = request.frames;
  if (request.frames > 0) --request.frames;
  if (before < 2) {
    request.session.reset();
    return false;
  }
  return true;
}

void show_terminal_pane(const ui::Context& ctx, morv_pty::PtyManager& pty,
                        const TerminalPaneInputs& in) {
  ctx.request_repaint_after(33ms);
  ImDrawList* painter = ImGui::GetWindowDrawList();
  painter->AddRectFilled(in.rect.Min, in.rect.Max,
                         ui::to_imgui(to_colour32(in.palette.background)));

  const bool focused = pane_focus(in.rect, in.session, in.focus.session == in.session, in.covered,
                                  in.memory.refocus);
  // A request waits while the pane is covered.
  if (!in.covered && settle_focus_request(in.focus, in.session, focused)) {
    ctx.request_repaint_after(16ms);
  }

  ImFont* font = ctx.fonts().get(ui::Family::Terminal, ui::Fonts::kTerminalPoints);
  const CellMetrics metrics = cell_metrics(font);
  const ImRect inner(in.rect.Min + ImVec2(10, 8), in.rect.Max - ImVec2(10, 8));
  const GridSize grid = terminal_grid_size(inner.GetSize(), metrics);
  (void)pty.resize(in.session, grid.cols, grid.rows);

  morv_pty::TerminalSnapshot& screen = in.memory.screen;
  if (!pty.terminal_snapshot_into(in.session, screen)) {
    painter->AddText(font, ui::font_size(font), inner.Min, ui::to_imgui(kStartingText),
                     "Starting coding agent…");
    return;
  }

  painter->PushClipRect(inner.Min, inner.Max, true);
  paint_terminal_snapshot(painter, font, ctx.fonts().terminal_glyphs(), in.memory.styles, screen,
                          in.palette, metrics, inner.Min, focused, ctx.time());
  painter->PopClipRect();

  if (!focused) return;
  const std::string bytes =
      terminal_input_bytes(ctx.input().events, {screen.app_cursor, screen.bracketed_paste});
  if (bytes.empty()) return;
  (void)pty.write(in.session, bytes);
  ctx.request_repaint();
}

}  // namespace morv_native
