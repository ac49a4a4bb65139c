// `MorvApp`, the desktop program's application object: it owns the
// runtime's handle, the worker thread, the action queue and the channels
// that feed the UI, the pending actions, and each view's state. Every frame
// it applies what the background finished, hands each view its values and
// its state, and carries out what the views ask for (`ViewRequests`, which
// it implements) or return. It changes a view's state only through that
// state's own operations. Built once on the UI thread when the window
// exists; every member is used only on the UI thread (the worker is reached
// through the queue alone). Tests reach inside through
// morv_app_testing.hpp.
//
// Sections: construction (morv_app.cpp), pending actions and request
// operations (morv_app_actions.cpp), completions (morv_app_completions.cpp),
// the frame (morv_app_frame.cpp), whether a frame has news
// (morv_app_news.cpp).
#pragma once

#include <imgui.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/action.hpp"
#include "app/pending_action.hpp"
#include "app/settings_request.hpp"
#include "morv_core/agent_kind.hpp"
#include "morv_core/ids.hpp"
#include "morv_core/snapshot.hpp"
#include "morv_update/status_channel.hpp"
#include "morv_update/update_status.hpp"
#include "platform/desktop_deps.hpp"
#include "terminal/terminal_palette.hpp"
#include "terminal/terminal_pane.hpp"
#include "ui/app.hpp"
#include "views/agent_picker_state.hpp"
#include "views/changes_view_state.hpp"
#include "views/modal_state.hpp"
#include "views/sidebar_state.hpp"
#include "views/thread_header.hpp"
#include "views/title_bar_state.hpp"
#include "views/toast.hpp"
#include "views/turn_activities.hpp"
#include "views/view_requests.hpp"

namespace morv_runtime {
class Runtime;
}

namespace morv_native {

// The project's version (a build setting), as the bundle announces it.
inline constexpr std::string_view kAppVersion = MORV_APP_VERSION;

class ActionQueue;
class WorkerThread;
class CompletionReceiver;
class FolderPicker;
struct AppStartup;
namespace testing {
struct MorvAppAccess;
}

class MorvApp final : public ui::App, public ViewRequests {
 public:
  MorvApp(ui::CreationContext& creation, AppStartup startup);
  ~MorvApp() override;
  MorvApp(const MorvApp&) = delete;
  MorvApp& operator=(const MorvApp&) = delete;

  void update(ui::Context& ctx) override;
  // Starts what start-up left for the first picture (the update pass).
  void shown() override;
  // Something the frame reads changed since the last one (morv_app_news.cpp).
  bool has_news() override;
  // Keys for the terminal that held the keyboard, sent before the frame
  // while nothing the frame's first steps do could move the keyboard.
  bool send_input_ahead(std::vector<ui::InputEvent>& events) override;
  // The terminal's cells, painted again once the echo of those keys came.
  std::span<const ui::DrawLayer> layers() const override { return terminal.cells.layers(); }
  bool repaint_layers() override;

  // Numbers `action`, sends it to the worker and records `pending` under
  // its number; an action the queue refuses is toasted and recorded nowhere.
  void enqueue_action(ActionKind action, PendingAction pending);
  // The queue chip: the oldest pending action's label, with the number of
  // the others; none while nothing is pending.
  std::optional<std::string> queue_chip() const;
  std::optional<std::string> update_chip() const;

  // ---- What the views may ask (view_requests.hpp).
  void toast(std::string text) override;
  bool agent_transition_pending_for_thread(const morv_core::ThreadId& thread) const override;
  bool remove_pending_for_path(const std::filesystem::path& path) const override;
  bool changes_pending_for_path(const std::filesystem::path& worktree) const override;
  bool file_diff_pending_for_path(const std::filesystem::path& worktree,
                                  const std::filesystem::path& file) const override;
  void open_modal_at(ModalKind kind, ImVec2 anchor) override;
  void open_new_worktree_form(const morv_core::ProjectId& project, std::string base,
                              ImVec2 anchor) override;
  void open_default_base_form(const morv_core::ProjectId& project, std::string base,
                              ImVec2 anchor) override;
  void create_worktree(const morv_core::ProjectId& project, std::string name,
                       std::optional<std::string> base) override;
  void save_default_base(const morv_core::ProjectId& project, std::string base) override;
  void remove_project(const morv_core::ProjectId& project) override;
  void force_remove_worktree(const morv_core::ProjectId& project, const std::filesystem::path& path,
                             ImVec2 anchor) override;
  void save_proxies(std::string http, std::string all, std::string no_proxy) override;
  void open_diff_view(const std::filesystem::path& worktree) override;
  void request_worktree_changes(const std::filesystem::path& worktree) override;
  void request_file_diff(const std::filesystem::path& worktree,
                         const std::filesystem::path& file) override;
  void show_agent_view(const std::optional<morv_core::SessionId>& session) override;
  void open_agent_picker(const morv_core::ThreadId& thread, ImVec2 anchor) override;
  void open_thread(const morv_core::ThreadId& thread, ImVec2 anchor, bool open_picker) override;
  void start_thread_agent(const morv_core::ThreadId& thread,
                          const morv_core::AgentKind& agent) override;
  void start_fresh_agent(const morv_core::ThreadId& thread,
                         const morv_core::AgentKind& agent) override;
  void stop_thread_agent(const morv_core::ThreadId& thread,
                         const std::optional<morv_core::AgentKind>& restart_with) override;
  void create_directory_thread(const morv_core::ProjectId& project) override;
  void remove_directory_thread(const morv_core::ThreadId& thread) override;
  void remove_worktree_with_confirmation(const morv_core::ProjectId& project,
                                         const std::filesystem::path& path, ImVec2 anchor) override;
  void add_project_from_picker() override;

 private:
  friend struct testing::MorvAppAccess;

  // ---- Steps of the frame.
  void drain_action_results();
  // Every update status waiting, each turned into its toast.
  void drain_update_statuses();
  // Applies one completion whose record was taken out of `pending`.
  void apply_completion(const PendingAction& record, ActionCompletion& completion);
  // Toasts each agent that failed soon after its start, once no start of
  // its thread is pending: that start's completion toasts its success,
  // which must not hide the failure.
  void report_failed_starts();
  // A start or restart of the thread's agent is queued or running.
  bool agent_start_pending_for_thread(const morv_core::ThreadId& thread) const;
  // Queues the re-read of a state file that another program replaced, once
  // at a time; the check itself is one `stat`.
  void follow_state_file();
  // The frame's header into `out` (none without a selected thread that the
  // snapshot lists), reusing its storage.
  void thread_header(const morv_core::RuntimeSnapshot& snapshot,
                     std::optional<ThreadHeader>& out) const;
  // The agent picker with what it shows for its thread, and what the user
  // chose in it carried out.
  void show_agent_picker(const ui::Context& ctx);
  // Carries out what the agent picker delivered for `thread`.
  void apply_agent_menu_action(const morv_core::ThreadId& thread, const AgentMenuAction& action);
  // A modal, the agent picker, the project menu or a popup is open.
  bool terminal_covered() const;
  // The frame's first steps have something to carry out: a finished or
  // failed action, a failed start, a Settings request.
  bool first_steps_wait() const;
  // The turn of every running session in `snapshot`, into `out`.
  void read_turn_activities(const morv_core::RuntimeSnapshot& snapshot, TurnActivities& out) const;

  // ---- Handles and channels (declared so that dropping the app releases
  // the runtime first, then shuts the worker thread down, then drops the
  // queue and the receivers).
  ui::RepaintSignal& repaint;
  const DesktopDeps deps;  // the worker borrows it
  std::unique_ptr<ActionQueue> action_queue;
  std::unique_ptr<CompletionReceiver> completion_rx;
  morv_update::StatusReceiver update_rx;
  std::unique_ptr<WorkerThread> worker;
  std::function<void()> after_first_picture;
  std::shared_ptr<morv_runtime::Runtime> runtime;
  morv_update::UpdateStatus update_status;
  std::atomic<std::uint64_t> next_action_id{1};
  std::map<std::uint64_t, PendingAction> pending;

  // Failed starts not yet toasted, with their texts.
  std::vector<std::pair<morv_core::ThreadId, std::string>> failed_starts;

  // ---- The views' states.
  SettingsRequest settings_request;
  ToastState toast_state;
  ModalState modal;
  SidebarState sidebar;
  TitleBarState title_bar;
  AgentPickerState agent_picker;
  TerminalPalette palette;  // the terminal's colours, from start-up
  TerminalPaneState terminal;
  ChangesViewState changes_view;
  std::unique_ptr<FolderPicker> folder_picker;  // made on first use

  // The frame's runtime snapshot, turn activity and thread header, made
  // again each frame into the same buffers.
  morv_core::RuntimeSnapshot frame_snapshot_;
  TurnActivities frame_activities_;
  // The same, taken again when a frame that only the cadence made due asks
  // whether anything changed.
  morv_core::RuntimeSnapshot news_snapshot_;
  // A records version at which the runtime's records were those of
  // `frame_snapshot_` (Runtime::records_version): while it stays, asking
  // takes no snapshot.
  std::optional<std::uint64_t> records_seen_;
  TurnActivities news_activities_;
  std::optional<ThreadHeader> frame_header_;
};

// The toast of an update status, or none for the statuses that only change
// the chip.
std::optional<std::string> update_status_toast(const morv_update::UpdateStatus& status);

}  // namespace morv_native
