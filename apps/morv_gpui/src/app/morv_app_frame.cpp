// The frame: what the background finished, update statuses, reaping, the
// Settings request, one snapshot with its turn activity, the repaint
// cadence, then the window: the three edge panels, the central panel and
// the floating layers above them (modal, agent picker, toast). Every panel
// and layer is a view of its own; the frame hands each its values and
// carries out what the agent picker returns.
#include <imgui.h>
#include <imgui_internal.h>

#include "app/morv_app.hpp"
#include "morv_core/paths.hpp"
#include "morv_runtime/runtime.hpp"
#include "ui/panels.hpp"
#include "ui/titlebar_gesture.hpp"
#include "views/agent_picker.hpp"
#include "views/bars.hpp"
#include "views/central_area.hpp"
#include "views/modal_window.hpp"
#include "views/palette.hpp"
#include "views/sidebar.hpp"
#include "views/text_case.hpp"
#include "views/toast.hpp"

namespace morv_native {

namespace {

using namespace std::chrono_literals;

constexpr float kSidebarWidth = 298;
constexpr float kBarHeight = 32;

}  // namespace

void MorvApp::thread_header(const morv_core::RuntimeSnapshot& snapshot,
                            std::optional<ThreadHeader>& out) const {
  if (const auto& selected = snapshot.selection.thread_id) {
    for (const auto& ps : snapshot.projects) {
      for (const auto& thread : ps.threads) {
        if (thread.id != *selected) continue;
        ThreadHeader& header = out ? *out : out.emplace();
        header.project_name = ps.project.name;
        header.thread_title = thread.title;
        header.is_git = ps.project.kind == morv_core::ProjectKind::Git;
        if (header.workspace != thread.workspace.path) header.workspace = thread.workspace.path;
        header.branch_label = "no branch";
        for (const auto& wt : ps.worktrees) {
          if (morv_core::lexically_equal_paths(wt.path, thread.workspace.path)) {
            if (wt.branch) header.branch_label = *wt.branch;
            break;
          }
        }
        return;
      }
    }
  }
  out.reset();
}

void MorvApp::update(ui::Context& ctx) {
  drain_action_results();
  drain_update_statuses();
  runtime->reap_sessions();
  report_failed_starts();
  follow_state_file();
  terminal.keyboard.reset();
  terminal.cells.forget();

  const ImRect screen = ctx.screen_rect();
  ImGui::GetBackgroundDrawList()->AddRectFilled(screen.Min, screen.Max, ui::to_imgui(ui::kBlack));

  settings_request.raise_on_shortcut(ctx.input());
  if (settings_request.take()) {
    modal.settings.show_stored(runtime->prefs());
    open_modal_at(ModalKind::settings(), ImVec2(screen.GetCenter().x, 40));
  }

  // What covers the terminal takes the frame's keys, also when it closes in
  // this frame before the terminal is drawn (the sidebar's menus do).
  const bool covered_at_start = terminal_covered();

  records_seen_ = runtime->records_version();
  runtime->snapshot_into(frame_snapshot_);
  const morv_core::RuntimeSnapshot& snapshot = frame_snapshot_;

  read_turn_activities(snapshot, frame_activities_);
  if (frame_activities_.any_working()) ctx.request_repaint_after(33ms);

  const std::string filter = unicode_lower(sidebar.project_filter);
  ui::Panels panels(screen, colour::kBorder);
  if (!sidebar.hidden) {
    panels.left("##sidebar", kSidebarWidth, colour::kWindowBackground, [&](const ImRect& rect) {
      draw_sidebar(ctx, rect, {sidebar, snapshot, filter, frame_activities_, *this});
    });
  }

  thread_header(snapshot, frame_header_);
  const std::optional<ThreadHeader>& header = frame_header_;
  std::optional<morv_core::AgentKind> selected_agent;
  if (snapshot.selection.thread_id)
    selected_agent = runtime->agent_for_thread(*snapshot.selection.thread_id);
  const std::optional<std::string> chip = queue_chip();
  const std::optional<std::string> update_label = update_chip();
  std::optional<std::filesystem::path> changes_path;
  if (header && header->is_git) changes_path = header->workspace;

  if (changes_view.shown && !changes_path) changes_view.hide();
  if (changes_view.shown && !changes_view.lists(*changes_path)) open_diff_view(*changes_path);

  const BarInputs bars{snapshot,  header,  chip,         update_label, selected_agent,
                       title_bar, sidebar, changes_view, agent_picker, *this};
  const ui::Response titlebar =
      panels.top("##titlebar", kBarHeight, colour::kWindowBackground,
                 [&](const ImRect& rect) { draw_title_bar(ctx, rect, bars); });
  ui::handle_titlebar_gesture(ctx, titlebar);
  panels.bottom("##bottombar", kBarHeight, colour::kWindowBackground,
                [&](const ImRect& rect) { draw_bottom_bar(ctx, rect, bars); });
  panels.central("##central", ui::kBlack, [&](const ImRect& rect) {
    draw_central_area(
        ctx, rect,
        {snapshot.selection, changes_path, selected_agent, palette,
         covered_at_start || terminal_covered(), changes_view, terminal, *runtime->pty(), *this});
  });

  show_modal_window(ctx, modal, snapshot, *this);
  if (agent_picker.is_open()) show_agent_picker(ctx);
  draw_toast(ctx, toast_state);
  confirm_terminal_keyboard(terminal, terminal_covered());

  ctx.request_repaint_after(120ms);
}

bool MorvApp::send_input_ahead(std::vector<ui::InputEvent>& events) {
  // The frame's first steps may open something over the terminal or
  // select another thread.
  if (first_steps_wait() || runtime->state_file_changed()) return false;
  for (const ui::InputEvent& event : events) {
    const auto* key = std::get_if<ui::KeyEvent>(&event);
    if (key != nullptr && SettingsRequest::is_shortcut(*key)) return false;
  }
  return send_terminal_keys_ahead(*runtime->pty(), events, terminal);
}

bool MorvApp::repaint_layers() {
  return terminal.cells.repaint(*runtime->pty(), terminal.styles, terminal.screen);
}

void MorvApp::show_agent_picker(const ui::Context& ctx) {
  const morv_core::ThreadId thread = agent_picker.target->thread;
  const morv_core::RuntimeSnapshot snapshot = runtime->snapshot();
  AgentPickerInputs inputs;
  inputs.current = runtime->agent_for_thread(thread);
  inputs.live = snapshot.selection.thread_id == thread && snapshot.selection.session_id;
  if (inputs.current && !inputs.live)
    inputs.saved_session = runtime->has_saved_agent_session(thread, *inputs.current);
  for (const auto& ps : snapshot.projects)
    for (const auto& t : ps.threads)
      if (t.id == thread) inputs.workspace = t.workspace.path;
  if (const std::optional<AgentMenuAction> chosen = draw_agent_picker(ctx, agent_picker, inputs))
    apply_agent_menu_action(thread, *chosen);
}

bool MorvApp::terminal_covered() const {
  return modal.shown.is_open() || agent_picker.is_open() || sidebar.project_menu.has_value() ||
         ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId);
}

}  // namespace morv_native
