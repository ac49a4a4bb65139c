// The UI's side of the action queue: numbering and sending actions,
// the toast, the duplicate guards and the request operations the views
// call instead of building actions themselves.
#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>

#include "app/action_queue.hpp"
#include "app/morv_app.hpp"
#include "morv_core/paths.hpp"
#include "morv_runtime/runtime.hpp"
#include "platform/folder_picker.hpp"
#include "views/modal_rules.hpp"

namespace morv_native {

namespace {

template <class T, class F>
bool any_pending(const std::map<std::uint64_t, PendingAction>& pending, F&& matches) {
  for (const auto& [id, record] : pending) {
    if (const T* p = std::get_if<T>(&record); p != nullptr && matches(*p)) return true;
  }
  return false;
}

}  // namespace

void MorvApp::toast(std::string text) { toast_state.show(std::move(text), ImGui::GetTime()); }

void MorvApp::enqueue_action(ActionKind action, PendingAction record) {
  const std::uint64_t id = next_action_id.fetch_add(1, std::memory_order_relaxed);
  auto sent = action_queue->try_send(QueuedAction{id, std::move(action)});
  if (!sent) {
    toast(sent.error() == SendError::Full
              ? "Action queue is full; try again after current work finishes"
              : "Action queue is unavailable");
    return;
  }
  pending.emplace(id, std::move(record));
  repaint.request_repaint();
}

bool MorvApp::agent_transition_pending_for_thread(const morv_core::ThreadId& thread) const {
  return any_pending<pending::OpeningThread>(pending,
                                             [&](const auto& p) { return p.thread == thread; }) ||
         any_pending<pending::StartingAgent>(pending,
                                             [&](const auto& p) { return p.thread == thread; }) ||
         any_pending<pending::StoppingAgent>(pending,
                                             [&](const auto& p) { return p.thread == thread; });
}

bool MorvApp::agent_start_pending_for_thread(const morv_core::ThreadId& thread) const {
  return any_pending<pending::StartingAgent>(pending,
                                             [&](const auto& p) { return p.thread == thread; }) ||
         any_pending<pending::StoppingAgent>(
             pending, [&](const auto& p) { return p.thread == thread && p.restart_agent; });
}

void MorvApp::follow_state_file() {
  if (any_pending<pending::FollowingStateFile>(pending, [](const auto&) { return true; })) return;
  if (!runtime->state_file_changed()) return;
  enqueue_action(action::RunCommand{morv_core::command::FollowStateFile{}},
                 pending::FollowingStateFile{});
}

bool MorvApp::remove_pending_for_path(const std::filesystem::path& path) const {
  return any_pending<pending::RemovingWorktree>(
      pending, [&](const auto& p) { return morv_core::lexically_equal_paths(p.path, path); });
}

bool MorvApp::changes_pending_for_path(const std::filesystem::path& worktree) const {
  return any_pending<pending::ScanningChanges>(pending, [&](const auto& p) {
    return morv_core::lexically_equal_paths(p.worktree, worktree);
  });
}

bool MorvApp::file_diff_pending_for_path(const std::filesystem::path& worktree,
                                         const std::filesystem::path& file) const {
  return any_pending<pending::LoadingDiff>(pending, [&](const auto& p) {
    return morv_core::lexically_equal_paths(p.worktree, worktree) &&
           morv_core::lexically_equal_paths(p.file, file);
  });
}

void MorvApp::open_modal_at(ModalKind kind, ImVec2 anchor) {
  modal.open(kind, anchor);
  if (kind.form == ModalForm::NewWorktree && kind.project) {
    enqueue_action(action::ListBranches{*kind.project}, pending::LoadingBranches{*kind.project});
  }
  if (kind.form == ModalForm::Settings) {
    modal.settings.show_environment(deps.login_shell(), shell_proxy_detected([&](const char* name) {
                                      return deps.env(name).has_value();
                                    }));
  }
}

void MorvApp::open_new_worktree_form(const morv_core::ProjectId& project, std::string base,
                                     ImVec2 anchor) {
  sidebar.close_project_menu();
  modal.new_worktree.start(std::move(base));
  open_modal_at(ModalKind::of(ModalForm::NewWorktree, project), anchor);
}

void MorvApp::open_default_base_form(const morv_core::ProjectId& project, std::string base,
                                     ImVec2 anchor) {
  sidebar.close_project_menu();
  modal.open_default_base(project, std::move(base), anchor);
}

void MorvApp::create_worktree(const morv_core::ProjectId& project, std::string name,
                              std::optional<std::string> base) {
  enqueue_action(action::RunCommand{morv_core::command::CreateWorktree{project, std::move(name),
                                                                       std::move(base), false}},
                 pending::CreatingWorktree{});
}

void MorvApp::save_default_base(const morv_core::ProjectId& project, std::string base) {
  enqueue_action(action::RunCommand{morv_core::command::SetQuickBase{project, std::move(base)}},
                 pending::SavingDefaultBase{});
}

void MorvApp::remove_project(const morv_core::ProjectId& project) {
  enqueue_action(action::RunCommand{morv_core::command::RemoveProject{project}},
                 pending::RemovingProject{});
}

void MorvApp::force_remove_worktree(const morv_core::ProjectId& project,
                                    const std::filesystem::path& path, ImVec2 anchor) {
  enqueue_action(action::RunCommand{morv_core::command::RemoveWorktree{project, path, true}},
                 pending::RemovingWorktree{path, project, anchor, true});
}

void MorvApp::save_proxies(std::string http, std::string all, std::string no_proxy) {
  enqueue_action(action::RunCommand{morv_core::command::SetProxy{std::move(http), std::move(all),
                                                                 std::move(no_proxy)}},
                 pending::SavingSettings{});
}

void MorvApp::open_diff_view(const std::filesystem::path& worktree) {
  changes_view.show(worktree);
  request_worktree_changes(worktree);
}

void MorvApp::request_worktree_changes(const std::filesystem::path& worktree) {
  if (changes_pending_for_path(worktree)) return;
  changes_view.clear_error();
  enqueue_action(action::ScanChanges{worktree}, pending::ScanningChanges{worktree});
}

void MorvApp::request_file_diff(const std::filesystem::path& worktree,
                                const std::filesystem::path& file) {
  if (file_diff_pending_for_path(worktree, file)) return;
  const morv_git::ChangedFile* change = changes_view.select(file);
  if (change == nullptr) return;
  enqueue_action(action::LoadFileDiff{worktree, *change}, pending::LoadingDiff{worktree, file});
}

void MorvApp::show_agent_view(const std::optional<morv_core::SessionId>& session) {
  changes_view.hide();
  terminal.request_focus(session);
}

void MorvApp::open_agent_picker(const morv_core::ThreadId& thread, ImVec2 anchor) {
  agent_picker.open(thread, anchor);
}

void MorvApp::open_thread(const morv_core::ThreadId& thread, ImVec2 anchor, bool open_picker) {
  if (!open_picker && agent_transition_pending_for_thread(thread)) {
    toast("This thread is already queued to open");
    return;
  }
  enqueue_action(action::RunCommand{morv_core::command::SelectThread{thread, false}},
                 pending::OpeningThread{thread, anchor, open_picker});
}

void MorvApp::start_thread_agent(const morv_core::ThreadId& thread,
                                 const morv_core::AgentKind& agent) {
  if (agent_transition_pending_for_thread(thread)) {
    toast("An agent action is already queued for this thread");
    return;
  }
  std::string label = agent.label();
  agent_picker.close();
  enqueue_action(action::RunCommand{morv_core::command::StartAgent{thread, agent}},
                 pending::StartingAgent{std::move(label), thread});
}

void MorvApp::start_fresh_agent(const morv_core::ThreadId& thread,
                                const morv_core::AgentKind& agent) {
  if (agent_transition_pending_for_thread(thread)) {
    toast("An agent action is already queued for this thread");
    return;
  }
  enqueue_action(action::RunCommand{morv_core::command::StartAgentFresh{thread, agent}},
                 pending::StartingAgent{fmt::format("new {} session", agent.label()), thread});
}

void MorvApp::stop_thread_agent(const morv_core::ThreadId& thread,
                                const std::optional<morv_core::AgentKind>& restart_with) {
  if (agent_transition_pending_for_thread(thread)) {
    toast("An agent action is already queued for this thread");
    return;
  }
  morv_core::Command command =
      restart_with ? morv_core::Command(morv_core::command::RestartAgent{thread, *restart_with})
                   : morv_core::Command(morv_core::command::StopAgent{thread});
  enqueue_action(action::RunCommand{std::move(command)},
                 pending::StoppingAgent{restart_with, thread});
}

void MorvApp::create_directory_thread(const morv_core::ProjectId& project) {
  if (any_pending<pending::CreatingThread>(pending,
                                           [&](const auto& p) { return p.project == project; })) {
    toast("A new thread is already queued for this project");
    return;
  }
  sidebar.close_project_menu();
  enqueue_action(
      action::RunCommand{morv_core::command::CreateDirectoryThread{project, std::nullopt}},
      pending::CreatingThread{project});
}

void MorvApp::remove_directory_thread(const morv_core::ThreadId& thread) {
  if (any_pending<pending::RemovingThread>(pending,
                                           [&](const auto& p) { return p.thread == thread; })) {
    toast("This thread is already queued for removal");
    return;
  }
  enqueue_action(action::RunCommand{morv_core::command::RemoveThread{thread}},
                 pending::RemovingThread{thread});
}

void MorvApp::remove_worktree_with_confirmation(const morv_core::ProjectId& project,
                                                const std::filesystem::path& path, ImVec2 anchor) {
  if (remove_pending_for_path(path)) {
    toast("Worktree removal is already queued");
    return;
  }
  enqueue_action(action::RunCommand{morv_core::command::RemoveWorktree{project, path, false}},
                 pending::RemovingWorktree{path, project, anchor, false});
}

void MorvApp::add_project_from_picker() {
  if (!folder_picker) folder_picker = make_folder_picker(deps);
  auto chosen = folder_picker->choose_folder("Add project directory");
  if (!chosen) {
    toast("Add failed: " + chosen.error());
    return;
  }
  if (!*chosen) return;
  const std::size_t count = runtime->snapshot().projects.size();
  modal.close();
  enqueue_action(action::RunCommand{morv_core::command::AddProject{**chosen}},
                 pending::AddingProject{count});
}

void MorvApp::apply_agent_menu_action(const morv_core::ThreadId& thread,
                                      const AgentMenuAction& chosen) {
  std::visit(
      [&](const auto& a) {
        using T = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<T, agent_menu::ChooseAgent> ||
                      std::is_same_v<T, agent_menu::StartOrResume>) {
          start_thread_agent(thread, a.agent);
        } else if constexpr (std::is_same_v<T, agent_menu::Restart>) {
          stop_thread_agent(thread, a.agent);
        } else if constexpr (std::is_same_v<T, agent_menu::Stop>) {
          stop_thread_agent(thread, std::nullopt);
        } else {
          enqueue_action(action::RevealPath{a.path}, pending::RevealingPath{});
        }
      },
      chosen);
}

std::optional<std::string> MorvApp::queue_chip() const {
  if (pending.empty()) return std::nullopt;
  std::string label = pending_label(pending.begin()->second);
  if (pending.size() == 1) return label;
  return label + " · +" + std::to_string(pending.size() - 1);
}

std::optional<std::string> MorvApp::update_chip() const { return update_status.compact_label(); }

}  // namespace morv_native
