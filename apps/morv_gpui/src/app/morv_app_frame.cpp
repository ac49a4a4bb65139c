// The frame: what the background finished, update statuses, reaping, the
// Settings request, one snapshot, the repaint cadence, then the window: the
// three edge panels, the central panel and the floating layers above them
// (modal, agent picker, toast). The views inside the panels are drawn by
// their own files.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "app/app_style.hpp"
#include "app/morv_app.hpp"
#include "app/settings_request.hpp"
#include "morv_runtime/runtime.hpp"
#include "platform/titlebar_gesture.hpp"
#include "terminal/terminal_paint.hpp"
#include "terminal/terminal_pane.hpp"
#include "ui/area.hpp"
#include "ui/panels.hpp"
#include "ui/text.hpp"
#include "views/agent_picker.hpp"
#include "views/bars.hpp"
#include "views/changes_view.hpp"
#include "views/draw.hpp"
#include "views/modal_forms.hpp"
#include "views/sidebar.hpp"
#include "views/text_case.hpp"

namespace morv_native {

namespace {

using namespace std::chrono_literals;

constexpr float kSidebarWidth = 298;
constexpr float kBarHeight = 32;

// Only where the window goes depends on these; its size is its form's.
float placement_height(ModalForm kind, bool dropdown_open) {
  switch (kind) {
    case ModalForm::NewWorktree:
      return dropdown_open ? 480 : 300;
    case ModalForm::ProjectDefaultBase:
      return 180;
    case ModalForm::RemoveProject:
      return 170;
    case ModalForm::ForceRemoveWorktree:
      return 260;
    case ModalForm::Settings:
      return 430;
    case ModalForm::Closed:
      return 0;
  }
  return 0;
}

// The middle of a range, or of its two bounds when it is empty.
float clamp_or_middle(float v, float lo, float hi) {
  if (lo > hi) return (lo + hi) * 0.5f;
  return std::clamp(v, lo, hi);
}

bool clicked_outside(const ui::FrameInput& input, const ImRect& rect) {
  const std::optional<ImVec2> at = input.primary_click();
  if (!at) return false;
  // The edge counts as inside.
  return at->x < rect.Min.x || at->x > rect.Max.x || at->y < rect.Min.y || at->y > rect.Max.y;
}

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
          if (same_path(wt.path, thread.workspace.path)) {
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

  const ImRect screen = ctx.screen_rect();
  ImGui::GetBackgroundDrawList()->AddRectFilled(screen.Min, screen.Max, ui::to_imgui(ui::kBlack));

  raise_settings_on_shortcut(ctx.input());
  if (take_settings_request()) {
    const morv_core::AppPrefs prefs = runtime->prefs();
    modal.settings.proxy_http = prefs.http_proxy;
    modal.settings.proxy_all = prefs.all_proxy;
    modal.settings.proxy_no = prefs.no_proxy;
    open_modal_at(ModalKind::settings(), ImVec2(screen.GetCenter().x, 40));
  }

  // What covers the terminal takes the frame's keys, also when it closes in
  // this frame before the terminal is drawn (the sidebar's menus do).
  const bool covered_at_start = terminal_covered();

  runtime->snapshot_into(frame_snapshot_);
  const morv_core::RuntimeSnapshot& snapshot = frame_snapshot_;

  frame_activities_.clear();
  for (const auto& ps : snapshot.projects) {
    for (const auto& session : ps.sessions) {
      if (!session.status.is<morv_core::SessionStatus::Running>()) continue;
      frame_activities_.add(session.session_id, runtime->pty()->turn_activity(session.session_id));
    }
  }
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

  if (changes_view.shown && !changes_path) changes_view.shown = false;
  if (changes_view.shown &&
      (!changes_view.worktree || !same_path(*changes_view.worktree, *changes_path))) {
    open_diff_view(*changes_path);
  }

  const BarInputs bars{snapshot,  header,  chip,         update_label, selected_agent,
                       title_bar, sidebar, changes_view, agent_picker, *this};
  const ui::Response titlebar =
      panels.top("##titlebar", kBarHeight, colour::kWindowBackground,
                 [&](const ImRect& rect) { draw_title_bar(ctx, rect, bars); });
  handle_titlebar_gesture(ctx, titlebar);
  panels.bottom("##bottombar", kBarHeight, colour::kWindowBackground,
                [&](const ImRect& rect) { draw_bottom_bar(ctx, rect, bars); });
  panels.central("##central", ui::kBlack, [&](const ImRect& rect) {
    show_central_area(ctx, rect, snapshot, changes_path, selected_agent, covered_at_start);
  });

  if (modal.shown.is_open()) show_modal(ctx, snapshot);
  if (agent_picker.open) show_agent_picker(ctx);
  if (!toast_text.empty() && ctx.time() < toast_until) {
    show_toast(ctx);
    ctx.changes_at(toast_until);
  }

  ctx.request_repaint_after(120ms);
}

void MorvApp::show_modal(const ui::Context& ctx, const morv_core::RuntimeSnapshot& snapshot) {
  const ImRect screen = ctx.screen_rect();
  // A form taller than its estimate is placed by its own height, so that it
  // stays on the screen.
  const ImVec2 size(482,
                    std::max(placement_height(modal.shown.form, modal.new_worktree.branch.open),
                             modal.form_height));
  ui::AreaOptions options;
  if (modal.centered) {
    options.pos =
        ImVec2(clamp_or_middle(modal.anchor.x, screen.Min.x + 10 + 241, screen.Max.x - 10 - 241),
               clamp_or_middle(modal.anchor.y, screen.Min.y + 10 + size.y / 2,
                               screen.Max.y - 10 - size.y / 2));
    options.pivot = ImVec2(0.5f, 0.5f);
  } else {
    options.pos = anchored_popover_pos(screen, modal.anchor, size);
  }
  options.layer = ui::Layer::Middle;
  options.fade_in = &ctx;
  options.frame = {colour::kWindowBackground,
                   1.0f,
                   colour::kBorder,
                   14,
                   ui::Margin{},
                   ui::Shadow{ImVec2(0, 16), 48, 0, ui::with_alpha(ui::kBlack, 160)}};
  // The window is as large as the form it holds, as the form was drawn in
  // the previous frame; a form's first frame (still faded out) takes the
  // estimate. A form that grew or shrank is drawn again at once.
  const float window_height = modal.form_height > 0 ? modal.form_height : size.y;
  options.content_size = ImVec2(size.x, window_height);
  ui::begin_area("##modal", options);
  if (modal.just_opened) modal.error.clear();
  draw_modal_card(ctx, modal, snapshot, *this);
  const ImGuiWindow* window = ImGui::GetCurrentWindow();
  const float form_height = std::ceil(window->DC.CursorMaxPos.y - window->DC.CursorStartPos.y);
  const ImRect rect = ui::end_area();
  if (modal.shown.is_open() && form_height != window_height) {
    modal.form_height = form_height;
    ctx.request_repaint();
  }

  const bool just_opened = modal.just_opened;
  modal.just_opened = false;
  if (!modal.shown.is_open()) return;
  bool escape = ctx.input().key_pressed(ui::key::Escape);
  if (escape && modal.new_worktree.branch.open) {
    modal.new_worktree.branch.open = false;
    escape = false;
  }
  if (escape || (!just_opened && clicked_outside(ctx.input(), rect)))
    modal.shown = ModalKind::closed();
}

void MorvApp::show_agent_picker(const ui::Context& ctx) {
  const AgentPickerTarget picker = *agent_picker.open;
  const morv_core::RuntimeSnapshot snapshot = runtime->snapshot();
  const std::optional<morv_core::AgentKind> remembered = runtime->agent_for_thread(picker.thread);
  const bool live = snapshot.selection.thread_id == picker.thread && snapshot.selection.session_id;
  const float height = !remembered ? 158.0f : live ? 214.0f : 186.0f;
  const ImVec2 size(224, height);

  ui::AreaOptions options;
  options.pos = anchored_popover_pos(ctx.screen_rect(), picker.anchor, size);
  options.layer = ui::Layer::Foreground;
  options.frame = {
      colour::kPopoverFill, 1.0f,
      colour::kBorder,      8,
      ui::Margin::all(6),   ui::Shadow{ImVec2(0, 8), 24, 0, ui::with_alpha(ui::kBlack, 140)}};
  options.content_size = ImVec2(size.x - 12, size.y - 12);
  bool close_requested = false;
  std::optional<AgentMenuAction> chosen;
  ui::begin_area("##agent-picker", options);
  AgentPickerInputs state;
  state.current = remembered;
  state.live = live;
  if (remembered && !live)
    state.saved_session = runtime->has_saved_agent_session(picker.thread, *remembered);
  for (const auto& ps : snapshot.projects)
    for (const auto& thread : ps.threads)
      if (thread.id == picker.thread) state.workspace = thread.workspace.path;
  agent_picker_body(ctx, state, close_requested, chosen);
  const ImRect rect = ui::end_area();

  if (close_requested) {
    agent_picker.open.reset();
    return;
  }
  if (chosen) {
    agent_picker.open.reset();
    apply_agent_menu_action(picker.thread, *chosen);
    return;
  }
  const bool just_opened = agent_picker.just_opened;
  agent_picker.just_opened = false;
  if (!just_opened && ctx.input().pointer && clicked_outside(ctx.input(), rect))
    agent_picker.open.reset();
  if (ctx.input().key_pressed(ui::key::Escape)) agent_picker.open.reset();
}

void MorvApp::show_toast(const ui::Context& ctx) {
  const ImRect screen = ctx.screen_rect();
  ui::AreaOptions options;
  options.pos = ImVec2(screen.Max.x - 16, screen.Max.y - 16);
  options.pivot = ImVec2(1, 1);
  options.layer = ui::Layer::Foreground;
  options.frame = {colour::kPopoverFill,
                   1.0f,
                   colour::kBorder,
                   10,
                   ui::Margin{14, 14, 10, 10},
                   ui::Shadow{ImVec2(0, 8), 24, 0, ui::with_alpha(ui::kBlack, 120)}};
  ImFont* font = ctx.fonts().get(ui::Family::Proportional, 13);
  // Contents between 160 and 360 points wide, the text wrapping at the
  // widest.
  const float width = std::clamp(ui::text_width(font, toast_text), 160.0f, 360.0f);
  const ImVec2 text_size =
      font->CalcTextSizeA(ui::font_size(font), FLT_MAX, 360.0f, toast_text.c_str());
  options.content_size = ImVec2(width, text_size.y);
  ui::begin_area("##toast", options);
  ImGui::PushFont(font);
  ImGui::PushStyleColor(ImGuiCol_Text, ui::to_imgui(colour::kMenuText));
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
  ImGui::TextUnformatted(toast_text.c_str());
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  ImGui::PopFont();
  ui::end_area();
}

bool MorvApp::terminal_covered() const {
  return modal.shown.is_open() || agent_picker.open.has_value() ||
         sidebar.project_menu.has_value() || ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId);
}

void MorvApp::show_central_area(const ui::Context& ctx, const ImRect& rect,
                                const morv_core::RuntimeSnapshot& snapshot,
                                const std::optional<std::filesystem::path>& changes_path,
                                const std::optional<morv_core::AgentKind>& selected_agent,
                                bool covered_at_start) {
  ImGui::GetWindowDrawList()->AddRectFilled(rect.Min, rect.Max,
                                            ui::to_imgui(to_colour32(palette.background)));
  if (changes_view.shown && changes_path) {
    if (changes_view.worktree) draw_changes_view(ctx, rect, changes_view, *this);
    return;
  }
  if (const auto& session = snapshot.selection.session_id) {
    const bool covered = covered_at_start || terminal_covered();
    show_terminal_pane(ctx, *runtime->pty(), {rect, *session, palette, covered}, terminal);
    return;
  }
  draw_agent_empty_state(ctx, rect, snapshot.selection.thread_id, selected_agent, *this);
}

}  // namespace morv_native
