// The central area's body: the palette background, then the Changes view,
// the selected thread's live terminal, or the agent pane's empty state.
#include "app/morv_app.hpp"
#include "terminal/terminal_paint.hpp"
#include "terminal/terminal_pane.hpp"
#include "views/bars.hpp"

namespace morv_native {

void MorvApp::show_central_area(const ui::Context& ctx, const ImRect& rect,
                                const morv_core::RuntimeSnapshot& snapshot,
                                const std::optional<std::filesystem::path>& changes_path,
                                const std::optional<morv_core::AgentKind>& selected_agent) {
  ImGui::GetWindowDrawList()->AddRectFilled(rect.Min, rect.Max,
                                            ui::to_imgui(to_colour32(palette.background)));
  if (show_changes && changes_path) {
    if (diff_worktree) draw_diff_surface(ctx, rect);
    return;
  }
  if (const auto& session = snapshot.selection.session_id) {
    show_terminal_pane(ctx, *runtime->pty(),
                       {rect,
                        *session,
                        palette,
                        {terminal_focus_request, terminal_focus_frames},
                        terminal_memory});
    return;
  }
  draw_agent_empty_state(*this, ctx, rect, snapshot, selected_agent);
}

}  // namespace morv_native
