#include "views/central_area.hpp"

#include "terminal/terminal_paint.hpp"
#include "views/bars.hpp"
#include "views/changes_view.hpp"

namespace morv_native {

void draw_central_area(const ui::Context& ctx, const ImRect& rect, const CentralAreaInputs& in) {
  ImGui::GetWindowDrawList()->AddRectFilled(rect.Min, rect.Max,
                                            ui::to_imgui(to_colour32(in.palette.background)));
  if (in.changes.shown && in.changes_path) {
    if (in.changes.worktree) draw_changes_view(ctx, rect, in.changes, in.requests);
    return;
  }
  if (const auto& session = in.selection.session_id) {
    show_terminal_pane(ctx, in.pty, {rect, *session, in.palette, in.terminal_covered}, in.terminal);
    return;
  }
  draw_agent_empty_state(ctx, rect, in.selection.thread_id, in.selected_agent, in.requests);
}

}  // namespace morv_native
