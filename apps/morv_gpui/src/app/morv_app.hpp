// `MorvApp`, the desktop program's application object: everything the frame
// loop and the views keep between frames, the handles to the runtime, the
// async runtime, the action queue and the channels that feed the UI. Built
// once on the UI thread when the window exists; every member is used only
// on the UI thread (the worker is reached through the queue alone).
//
// Sections: construction (morv_app.cpp), pending actions, completions and
// request operations (morv_app_actions.cpp, morv_app_completions.cpp), the
// frame (morv_app_frame.cpp).
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "app/action.hpp"
#include "app/action_queue.hpp"
#include "app/async_runtime.hpp"
#include "app/pending_action.hpp"
#include "morv_core/agent_kind.hpp"
#include "morv_core/ids.hpp"
#include "morv_core/snapshot.hpp"
#include "morv_git/diff.hpp"
#include "morv_runtime/runtime.hpp"
#include "morv_update/status_channel.hpp"
#include "morv_update/update_status.hpp"
#include "platform/folder_picker.hpp"
#include "terminal/terminal_palette.hpp"
#include "terminal/terminal_pane.hpp"
#include "ui/shell.hpp"

namespace morv_native {

inline constexpr std::string_view kAppVersion = "0.2.0";
inline constexpr double kToastSeconds = 2.6;

struct ModalKind {
  enum class Kind {
    Closed,
    NewWorktree,
    ProjectDefaultBase,
    RemoveProject,
    ForceRemoveWorktree,
    Settings
  };
  Kind kind = Kind::Closed;
  std::optional<morv_core::ProjectId> project;  // for every kind but Closed and Settings

  static ModalKind closed() { return {}; }
  static ModalKind settings() { return {Kind::Settings, std::nullopt}; }
  static ModalKind of(Kind kind, morv_core::ProjectId project) { return {kind, project}; }
  bool is_open() const { return kind != Kind::Closed; }
  bool operator==(const ModalKind&) const = default;
};

// The title text of an open modal ("New worktree", ...); empty for Closed.
std::string modal_title(ModalKind::Kind kind);

struct AgentPickerState {
  morv_core::ThreadId thread;
  ImVec2 anchor;
};

// What the agent picker can deliver.
namespace agent_menu {
struct ChooseAgent {
  morv_core::AgentKind agent;
};
struct StartOrResume {
  morv_core::AgentKind agent;
};
struct Restart {
  morv_core::AgentKind agent;
};
struct Stop {};
struct RevealInFinder {
  std::filesystem::path path;
};
}  // namespace agent_menu
using AgentMenuAction =
    std::variant<agent_menu::ChooseAgent, agent_menu::StartOrResume, agent_menu::Restart,
                 agent_menu::Stop, agent_menu::RevealInFinder>;

// The selected thread as the title bar shows it.
struct ThreadHeader {
  std::string project_name;
  std::string thread_title;
  std::string branch_label;
  bool is_git = false;
  std::filesystem::path workspace;
};

// What start-up hands over, each moved exactly once.
struct AppStartup {
  std::shared_ptr<morv_runtime::Runtime> runtime;
  std::unique_ptr<AsyncRuntime> async_runtime;
  morv_update::StatusReceiver update_rx;
  morv_update::UpdateStatus initial_update_status;
  TerminalPalette palette;
  std::optional<std::filesystem::path> project_dir;
};

struct PreparedDiff;

class MorvApp final : public ui::App {
 public:
  MorvApp(ui::CreationContext& creation, AppStartup startup);
  ~MorvApp() override;
  MorvApp(const MorvApp&) = delete;
  MorvApp& operator=(const MorvApp&) = delete;

  void update(ui::Context& ctx) override;

  // ---- Toast and queue.
  void toast(std::string text);
  void enqueue_action(ActionKind action, PendingAction pending);
  void drain_action_results();
  // Every update status waiting, each turned into its toast.
  void drain_update_statuses();
  // Applies one completion whose record was taken out of `pending`.
  void apply_completion(const PendingAction& record, ActionCompletion& completion);

  // ---- Guards.
  bool agent_transition_pending_for_thread(const morv_core::ThreadId& thread) const;
  bool remove_pending_for_path(const std::filesystem::path& path) const;
  bool changes_pending_for_path(const std::filesystem::path& worktree) const;
  bool file_diff_pending_for_path(const std::filesystem::path& worktree,
                                  const std::filesystem::path& file) const;

  // ---- Requests the views make.
  void open_modal_at(ModalKind kind, ImVec2 anchor);
  void open_diff_view(const std::filesystem::path& worktree);
  void request_worktree_changes(const std::filesystem::path& worktree);
  void request_file_diff(const std::filesystem::path& worktree, const std::filesystem::path& file);
  void start_thread_agent(const morv_core::ThreadId& thread, const morv_core::AgentKind& agent);
  void stop_thread_agent(const morv_core::ThreadId& thread,
                         const std::optional<morv_core::AgentKind>& restart_with);
  void create_directory_thread(const morv_core::ProjectId& project);
  void remove_directory_thread(const morv_core::ThreadId& thread);
  void remove_worktree_with_confirmation(const morv_core::ProjectId& project,
                                         const std::filesystem::path& path, ImVec2 anchor);
  // Carries out what the agent picker delivered for `thread`.
  void apply_agent_menu_action(const morv_core::ThreadId& thread, const AgentMenuAction& action);

  // ---- Sidebar.
  void draw_sidebar(const ui::Context& ctx, const ImRect& rect,
                    const morv_core::RuntimeSnapshot& snapshot, const std::string& filter);
  void draw_project(const ui::Context& ctx, const morv_core::ProjectSnapshot& project,
                    const morv_core::Selection& selection);
  // At the foot of the sidebar (`sidebar_open`) or, while it is hidden, at
  // the left end of the bottom bar.
  void draw_sidebar_toolbar(const ui::Context& ctx, ImVec2 top_left, bool sidebar_open,
                            float width);
  // Asks for a folder and queues adding it as a project.
  void add_project_from_picker();

  // ---- Values of one frame.
  // The frame's header into `out` (none without a selected thread that the
  // snapshot lists), reusing its storage.
  void thread_header(const morv_core::RuntimeSnapshot& snapshot,
                     std::optional<ThreadHeader>& out) const;
  std::optional<std::string> queue_chip() const;
  std::optional<std::string> update_chip() const;

  // ---- Handles and channels (declared so that dropping the app releases
  // the runtime first, then shuts the async runtime down, then drops the
  // queue and the receivers).
  ui::RepaintSignal& repaint;
  std::optional<ActionQueue> action_queue;
  std::optional<CompletionReceiver> completion_rx;
  morv_update::StatusReceiver update_rx;
  std::unique_ptr<AsyncRuntime> async_runtime;
  std::shared_ptr<morv_runtime::Runtime> runtime;
  morv_update::UpdateStatus update_status;
  std::atomic<std::uint64_t> next_action_id{1};
  std::map<std::uint64_t, PendingAction> pending;

  // ---- Toast.
  std::string toast_text;
  double toast_until = 0.0;

  // ---- Modal windows and their forms.
  ModalKind modal;
  ImVec2 modal_anchor{320, 80};
  bool modal_centered = false;
  bool modal_just_opened = false;
  // The open form's height as last drawn (0 before its first frame): the
  // window takes it, so a form never clips or scrolls.
  float modal_form_height = 0;
  std::string new_worktree_name;
  std::string new_worktree_base;
  std::vector<std::string> branch_options;
  std::string branch_query;
  std::size_t branch_highlight = 0;
  bool branch_dropdown_open = false;
  std::string default_base_input;
  std::string proxy_http, proxy_all, proxy_no;
  std::string force_remove_path;
  std::string force_remove_detail;
  std::optional<morv_core::ProjectId> force_remove_project;
  // Why the last submit of the open form queued nothing; shown in the form.
  std::string modal_error;

  // ---- Sidebar, bars and agent picker.
  std::string project_filter;
  std::set<morv_core::ProjectId> collapsed_projects;
  std::optional<morv_core::ProjectId> project_menu;
  std::optional<morv_core::ProjectId> scroll_to_project;
  bool sidebar_hidden = false;
  bool signed_in = false;
  bool show_changes = false;
  std::optional<AgentPickerState> agent_picker;
  bool picker_just_opened = false;
  std::unique_ptr<FolderPicker> folder_picker;  // made on first use

  // ---- Terminal pane.
  TerminalPalette palette;
  std::optional<morv_core::SessionId> terminal_focus_request;
  std::uint8_t terminal_focus_frames = 0;
  TerminalPaneMemory terminal_memory;
  // The frame's runtime snapshot and thread header, made again each frame
  // into the same buffers.
  morv_core::RuntimeSnapshot frame_snapshot;
  std::optional<ThreadHeader> frame_header;

  // ---- Changes view.
  std::optional<std::filesystem::path> diff_worktree;
  std::vector<morv_git::ChangedFile> changes;
  std::optional<std::filesystem::path> selected_change;
  std::optional<morv_git::FileDiff> file_diff;
  std::string diff_error;
  std::set<std::string> collapsed_dirs;
  // The shown comparison's rows as the pane paints them, made once per diff.
  std::shared_ptr<PreparedDiff> prepared_diff;

  // ---- Views of the modal forms and the Changes view.
  void draw_modals(const ui::Context& ctx, const morv_core::RuntimeSnapshot& snapshot);
  // What the open form's action button does: queues its command and closes
  // the form, or leaves it open with a toast or `modal_error`.
  void submit_modal();
  void draw_diff_surface(const ui::Context& ctx, const ImRect& area);

 private:
  void show_modal(const ui::Context& ctx, const morv_core::RuntimeSnapshot& snapshot);
  void show_agent_picker(const ui::Context& ctx);
  void show_toast(const ui::Context& ctx);
  // What the central area shows: the Changes view, the live terminal or
  // the agent pane's empty state.
  void show_central_area(const ui::Context& ctx, const ImRect& rect,
                         const morv_core::RuntimeSnapshot& snapshot,
                         const std::optional<std::filesystem::path>& changes_path,
                         const std::optional<morv_core::AgentKind>& selected_agent);
};

// The toast of an update status, or none for the statuses that only change
// the chip.
std::optional<std::string> update_status_toast(const morv_update::UpdateStatus& status);

}  // namespace morv_native
