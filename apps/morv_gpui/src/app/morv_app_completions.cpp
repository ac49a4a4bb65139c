// Applying what the worker finished, and the update statuses, as state
// changes and toasts. Runs first in every frame.
#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>

#include "app/action_queue.hpp"
#include "app/morv_app.hpp"
#include "morv_core/log.hpp"
#include "morv_core/overloaded.hpp"
#include "morv_runtime/runtime.hpp"
#include "morv_update/updates_dir.hpp"

namespace morv_native {

namespace {

constexpr std::string_view kLog = "morv_native::app";

using morv_core::Overloaded;

// What one finished action brought: its output, or its error text.
struct FinishedAction {
  ActionCompletion& completion;
  bool ok = false;
  std::string error;

  // The output when it is of kind `T`.
  template <class T>
  T* output() const {
    return completion.result ? std::get_if<T>(&*completion.result) : nullptr;
  }
};

// ---- One function per pending kind: what its completion changes.

void on_completed(MorvApp& app, const pending::RefreshingProjects&, const FinishedAction& o) {
  // A failed refresh still ran the whole start-up: a repository that git
  // cannot list says nothing about this version's health, so the launch is
  // confirmed all the same.
  if (!o.ok) app.toast(fmt::format("Project refresh failed: {}", o.error));
  // Only the start-up refresh carries this record, so a launch is confirmed
  // at most once; without an updates directory there is nothing to confirm
  // and nothing to say.
  auto updates_dir = morv_update::default_updates_dir();
  if (!updates_dir) return;
  app.enqueue_action(action::MarkHealthy{std::move(*updates_dir), std::string(kAppVersion)},
                     pending::ConfirmingUpdateHealth{});
}

// The branches offered for the base branch, sorted and without repeats,
// with the form's base among them; only for the form they were loaded for.
void on_completed(MorvApp& app, const pending::LoadingBranches& p, const FinishedAction& o) {
  if (!o.ok) {
    app.toast(fmt::format("Load branches failed: {}", o.error));
    return;
  }
  auto* branches = o.output<output::Branches>();
  if (branches == nullptr) return;
  ModalState& modal = app.modal;
  std::vector<std::string> names = std::move(branches->names);
  const std::string& base = modal.new_worktree.branch.base;
  if (!base.empty() && std::find(names.begin(), names.end(), base) == names.end()) {
    names.push_back(base);
  }
  std::stable_sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  if (modal.shown.form == ModalForm::NewWorktree && modal.shown.project == p.project) {
    modal.new_worktree.branch_options = std::move(names);
  }
}

// The scanned list replaces the shown one while its worktree is shown; the
// selection stays on its file when the file is still listed, else moves to
// the first, whose comparison is then requested.
void on_completed(MorvApp& app, const pending::ScanningChanges& p, const FinishedAction& o) {
  ChangesViewState& view = app.changes_view;
  const bool current = view.worktree && same_path(*view.worktree, p.worktree);
  if (!o.ok) {
    if (current) view.error = o.error;
    app.toast(fmt::format("Load changes failed: {}", o.error));
    return;
  }
  auto* scanned = o.output<output::Changes>();
  if (scanned == nullptr || !view.shown || !current) return;
  std::optional<std::filesystem::path> selection;
  if (view.selected &&
      std::any_of(scanned->files.begin(), scanned->files.end(),
                  [&](const auto& f) { return same_path(f.path, *view.selected); })) {
    selection = view.selected;
  } else if (!scanned->files.empty()) {
    selection = scanned->files.front().path;
  }
  view.files = std::move(scanned->files);
  view.selected = selection;
  view.file_diff.reset();
  view.error.clear();
  if (selection) app.request_file_diff(p.worktree, *selection);
}

// A comparison is shown only while its file is still the selected one.
void on_completed(MorvApp& app, const pending::LoadingDiff& p, const FinishedAction& o) {
  ChangesViewState& view = app.changes_view;
  const bool current = view.worktree && same_path(*view.worktree, p.worktree) && view.selected &&
                       same_path(*view.selected, p.file);
  if (!o.ok) {
    if (current) view.error = o.error;
    app.toast(fmt::format("Load diff failed: {}", o.error));
    return;
  }
  auto* diff = o.output<output::FileDiff>();
  if (diff == nullptr || !view.shown || !current) return;
  morv_core::log::debug(kLog, "file diff shown",
                        {{"file", p.file.string()},
                         {"rows", std::to_string(diff->diff.rows.size())},
                         {"binary", diff->diff.binary ? "true" : "false"}});
  view.file_diff = std::move(diff->diff);
  view.error.clear();
}

// The added (or already present) project is unfolded and scrolled to; the
// toast says which it was, from the project count before and after.
void on_completed(MorvApp& app, const pending::AddingProject& p, const FinishedAction& o) {
  if (!o.ok) {
    app.toast(fmt::format("Add failed: {}", o.error));
    return;
  }
  SidebarState& sidebar = app.sidebar;
  sidebar.project_filter.clear();
  const morv_core::RuntimeSnapshot snapshot = app.runtime->snapshot();
  const std::size_t n = snapshot.projects.size();
  const auto& selected = snapshot.selection.project_id;
  if (!selected) {
    app.toast(n > p.count_before ? "Git project added" : "Project already added");
    return;
  }
  sidebar.collapsed_projects.erase(*selected);
  sidebar.scroll_to_project = *selected;
  if (n <= p.count_before) {
    app.toast("Project already added");
    return;
  }
  const bool directory =
      std::any_of(snapshot.projects.begin(), snapshot.projects.end(), [&](const auto& ps) {
        return ps.project.id == *selected && ps.project.kind == morv_core::ProjectKind::Directory;
      });
  app.toast(directory ? "Directory added · Git worktrees unavailable" : "Git project added");
}

// An opened thread shows the picker when asked for, else starts its
// remembered agent, else the agent pane's choice.
void on_completed(MorvApp& app, const pending::OpeningThread& p, const FinishedAction& o) {
  if (!o.ok) {
    app.toast(fmt::format("Open failed: {}", o.error));
    return;
  }
  if (p.open_picker) {
    app.open_agent_picker(p.thread, p.anchor);
    return;
  }
  if (std::optional<morv_core::AgentKind> agent = app.runtime->agent_for_thread(p.thread)) {
    app.start_thread_agent(p.thread, *agent);
  } else {
    app.changes_view.shown = false;
    app.repaint.request_repaint();
  }
}

// The selected session's terminal is asked to take the keyboard.
void focus_selected_terminal(MorvApp& app) {
  app.terminal.request_focus(app.runtime->snapshot().selection.session_id);
  app.repaint.request_repaint();
}

void on_completed(MorvApp& app, const pending::StartingAgent& p, const FinishedAction& o) {
  if (!o.ok) {
    app.toast(fmt::format("Start {} failed: {}", p.agent_label, o.error));
    return;
  }
  focus_selected_terminal(app);
  app.toast(fmt::format("{} ready", p.agent_label));
}

void on_completed(MorvApp& app, const pending::StoppingAgent& p, const FinishedAction& o) {
  if (!o.ok) {
    app.toast(fmt::format("Stop agent failed: {}", o.error));
    return;
  }
  if (!p.restart_agent) {
    app.toast("Coding agent stopped");
    return;
  }
  focus_selected_terminal(app);
  app.toast("Coding agent resumed");
}

// A refused removal opens the forced-removal form, centred where the
// removal was asked for, with git's refusal.
void on_completed(MorvApp& app, const pending::RemovingWorktree& p, const FinishedAction& o) {
  if (o.ok) {
    app.toast(p.force ? "Worktree force removed" : "Worktree removed");
    return;
  }
  app.modal.force_remove = ForceRemoveForm{p.path.string(), o.error, p.project};
  app.open_modal_at(ModalKind::of(ModalForm::ForceRemoveWorktree, p.project), p.anchor);
  app.modal.centered = true;
  if (p.force) app.toast("Force removal failed · details updated");
}

// A new worktree or thread is selected: the agent pane shows, to choose
// its agent.
void show_created(MorvApp& app, const FinishedAction& o, std::string_view failed,
                  std::string done) {
  if (!o.ok) {
    app.toast(fmt::format("{}: {}", failed, o.error));
    return;
  }
  app.changes_view.shown = false;
  app.toast(std::move(done));
  app.repaint.request_repaint();
}

void on_completed(MorvApp& app, const pending::CreatingWorktree&, const FinishedAction& o) {
  show_created(app, o, "Create failed", "Worktree created · choose a coding agent");
}

void on_completed(MorvApp& app, const pending::CreatingThread&, const FinishedAction& o) {
  show_created(app, o, "Create thread failed", "Thread created · choose a coding agent");
}

void on_completed(MorvApp& app, const pending::RemovingThread&, const FinishedAction& o) {
  app.toast(o.ok ? "Thread removed" : fmt::format("Remove thread failed: {}", o.error));
}

void on_completed(MorvApp& app, const pending::SavingDefaultBase&, const FinishedAction& o) {
  app.toast(o.ok ? "Default base saved" : fmt::format("Save failed: {}", o.error));
}

void on_completed(MorvApp& app, const pending::RemovingProject&, const FinishedAction& o) {
  app.toast(o.ok ? "Project removed" : fmt::format("Remove failed: {}", o.error));
}

void on_completed(MorvApp& app, const pending::SavingSettings&, const FinishedAction& o) {
  app.toast(o.ok ? "Proxy settings saved · restart active agents to apply"
                 : fmt::format("Save failed: {}", o.error));
}

void on_completed(MorvApp& app, const pending::RevealingPath&, const FinishedAction& o) {
  app.toast(o.ok ? "Revealed in Finder" : fmt::format("Reveal failed: {}", o.error));
}

void on_completed(MorvApp& app, const pending::ConfirmingUpdateHealth&, const FinishedAction& o) {
  if (!o.ok) app.toast(fmt::format("Update health check failed: {}", o.error));
}

void on_completed(MorvApp& app, const pending::FollowingStateFile&, const FinishedAction& o) {
  if (!o.ok) app.toast(fmt::format("Project refresh failed: {}", o.error));
}

}  // namespace

std::optional<std::string> update_status_toast(const morv_update::UpdateStatus& status) {
  using S = morv_update::UpdateStatus;
  return std::visit(Overloaded{
                        [](const S::UpdateAvailable& s) -> std::optional<std::string> {
                          return fmt::format("Morv {} is available", s.version);
                        },
                        [](const S::Staged& s) -> std::optional<std::string> {
                          return fmt::format("Morv {} verified and ready to install", s.version);
                        },
                        [](const S::RollbackScheduled& s) -> std::optional<std::string> {
                          return fmt::format("Morv {} was rolled back · applies next launch",
                                             s.version);
                        },
                        [](const S::Quarantined& s) -> std::optional<std::string> {
                          return fmt::format("Morv {} is quarantined after rollback", s.version);
                        },
                        [](const S::ReadyForNextLaunch& s) -> std::optional<std::string> {
                          return fmt::format("Updated to {} · applies next launch", s.version);
                        },
                        [](const S::Failed& s) -> std::optional<std::string> {
                          return fmt::format("Update failed: {}", s.message);
                        },
                        [](const auto&) -> std::optional<std::string> { return std::nullopt; },
                    },
                    status.value());
}

void MorvApp::drain_update_statuses() {
  while (std::optional<morv_update::UpdateStatus> status = update_rx.try_receive()) {
    if (auto text = update_status_toast(*status)) toast(std::move(*text));
    update_status = std::move(*status);
    repaint.request_repaint();
  }
}

void MorvApp::drain_action_results() {
  while (std::optional<ActionCompletion> completion = completion_rx->try_recv()) {
    auto it = pending.find(completion->id);
    if (it == pending.end()) continue;
    PendingAction record = std::move(it->second);
    pending.erase(it);
    // Only the kind and the outcome: payloads such as proxy addresses may
    // carry credentials.
    morv_core::log::debug(kLog, "action finished",
                          {{"id", std::to_string(completion->id)},
                           {"action", pending_label(record)},
                           {"ok", completion->result ? "true" : "false"}});
    apply_completion(record, *completion);
  }
}

void MorvApp::apply_completion(const PendingAction& record, ActionCompletion& completion) {
  const FinishedAction finished{completion, completion.result.has_value(),
                                completion.result ? std::string() : completion.result.error()};
  std::visit([&](const auto& p) { on_completed(*this, p, finished); }, record);
}

void MorvApp::report_failed_starts() {
  for (const morv_runtime::FailedStart& failed : runtime->take_failed_starts()) {
    failed_starts.emplace_back(failed.thread, morv_runtime::failed_start_message(failed));
  }
  std::vector<std::pair<morv_core::ThreadId, std::string>> waiting;
  for (auto& entry : failed_starts) {
    if (agent_start_pending_for_thread(entry.first)) {
      waiting.push_back(std::move(entry));
    } else {
      toast(std::move(entry.second));
    }
  }
  failed_starts = std::move(waiting);
}

}  // namespace morv_native
