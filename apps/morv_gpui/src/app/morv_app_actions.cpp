// The UI's side of the action queue: numbering and sending actions,
// the toast, the duplicate guards and the request operations the views
// call instead of building actions themselves.
#include <imgui.h>

#include "app/morv_app.hpp"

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

void MorvApp::toast(std::string text) {
  toast_text = std::move(text);
  toast_until = ImGui::GetTime() + kToastSeconds;
}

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

bool MorvApp::remove_pending_for_path(const std::filesystem::path& path) const {
  return any_pending<pending::RemovingWorktree>(
      pending, [&](const auto& p) { return same_path(p.path, path); });
}

bool MorvApp::changes_pending_for_path(const std::filesystem::path& worktree) const {
  return any_pending<pending::ScanningChanges>(
      pending, [&](const auto& p) { return same_path(p.worktree, worktree); });
}

bool MorvApp::file_diff_pending_for_path(const std::filesystem::path& worktree,
                                         const std::filesystem::path& file) const {
  return any_pending<pending::LoadingDiff>(pending, [&](const auto& p) {
    return same_path(p.worktree, worktree) && same_path(p.file, file);
  });
}

void MorvApp::open_modal_at(ModalKind kind, ImVec2 anchor) {
  if (kind.kind == ModalKind::Kind::NewWorktree && kind.project) {
    branch_options.clear();
    if (!new_worktree_base.empty()) branch_options.push_back(new_worktree_base);
    branch_query.clear();
    branch_dropdown_open = false;
    branch_highlight = 0;
    enqueue_action(action::ListBranches{*kind.project}, pending::LoadingBranches{*kind.project});
  }
  modal = kind;
  modal_anchor = anchor;
  modal_centered = false;
  modal_just_opened = true;
  modal_form_height = 0;
}

void MorvApp::open_diff_view(const std::filesystem::path& worktree) {
  show_changes = true;
  if (diff_worktree && same_path(*diff_worktree, worktree)) {
    request_worktree_changes(worktree);
    return;
  }
  diff_worktree = worktree;
  changes.clear();
  selected_change.reset();
  file_diff.reset();
  diff_error.clear();
  collapsed_dirs.clear();
  request_worktree_changes(worktree);
}

void MorvApp::request_worktree_changes(const std::filesystem::path& worktree) {
  if (changes_pending_for_path(worktree)) return;
  diff_error.clear();
  enqueue_action(action::ScanChanges{worktree}, pending::ScanningChanges{worktree});
}

void MorvApp::request_file_diff(const std::filesystem::path& worktree,
                                const std::filesystem::path& file) {
  if (file_diff_pending_for_path(worktree, file)) return;
  auto it = std::find_if(changes.begin(), changes.end(),
                         [&](const morv_git::ChangedFile& c) { return same_path(c.path, file); });
  if (it == changes.end()) return;
  selected_change = file;
  file_diff.reset();
  diff_error.clear();
  enqueue_action(action::LoadFileDiff{worktree, *it}, pending::LoadingDiff{worktree, file});
}

void MorvApp::start_thread_agent(const morv_core::ThreadId& thread,
                                 const morv_core::AgentKind& agent) {
  if (agent_transition_pending_for_thread(thread)) {
    toast("An agent action is already queued for this thread");
    return;
  }
  std::string label = agent.label();
  agent_picker.reset();
  enqueue_action(action::RunCommand{morv_core::command::StartAgent{thread, agent}},
                 pending::StartingAgent{std::move(label), thread});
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
  project_menu.reset();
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
