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

// What a completion may change: the views' states, through their own
// operations, and the application's requests.
struct Effects {
  MorvApp& app;
  morv_runtime::Runtime& runtime;
  ui::RepaintSignal& repaint;
  ModalState& modal;
  SidebarState& sidebar;
  ChangesViewState& changes_view;
  TerminalPaneState& terminal;
  const DesktopDeps& deps;  // what it reads outside the program

  void toast(std::string text) const { app.toast(std::move(text)); }
};

// ---- One function per pending kind: what its completion changes.

void on_completed(const Effects& e, const pending::RefreshingProjects&, const FinishedAction& o) {
  // A failed refresh still ran the whole start-up: a repository that git
  // cannot list says nothing about this version's health, so the launch is
  // confirmed all the same.
  if (!o.ok) e.toast(fmt::format("Project refresh failed: {}", o.error));
  // Only the start-up refresh carries this record, so a launch is confirmed
  // at most once; without an updates directory there is nothing to confirm
  // and nothing to say.
  auto updates_dir = e.deps.updates_dir();
  if (!updates_dir) return;
  e.app.enqueue_action(action::MarkHealthy{std::move(*updates_dir), std::string(kAppVersion)},
                       pending::ConfirmingUpdateHealth{});
}

// The branches offered for the base branch, sorted and without repeats,
// with the form's base among them; only for the form they were loaded for.
void on_completed(const Effects& e, const pending::LoadingBranches& p, const FinishedAction& o) {
  if (!o.ok) {
    e.toast(fmt::format("Load branches failed: {}", o.error));
    return;
  }
  if (auto* branches = o.output<output::Branches>())
    e.modal.offer_branches(p.project, std::move(branches->names));
}

// The scanned list replaces the shown one while its worktree is shown; the
// selection stays on its file when the file is still listed, else moves to
// the first, whose comparison is then requested.
void on_completed(const Effects& e, const pending::ScanningChanges& p, const FinishedAction& o) {
  if (!o.ok) {
    e.changes_view.scan_failed(p.worktree, o.error);
    e.toast(fmt::format("Load changes failed: {}", o.error));
    return;
  }
  auto* scanned = o.output<output::Changes>();
  if (scanned == nullptr) return;
  if (auto selection = e.changes_view.take_scan(p.worktree, std::move(scanned->files)))
    e.app.request_file_diff(p.worktree, *selection);
}

// A comparison is shown only while its file is still the selected one.
void on_completed(const Effects& e, const pending::LoadingDiff& p, const FinishedAction& o) {
  ChangesViewState& view = e.changes_view;
  if (!o.ok) {
    view.diff_failed(p.worktree, p.file, o.error);
    e.toast(fmt::format("Load diff failed: {}", o.error));
    return;
  }
  auto* diff = o.output<output::FileDiff>();
  if (diff == nullptr || !view.shown || !view.compares(p.worktree, p.file)) return;
  morv_core::log::debug(kLog, "file diff shown",
                        {{"file", p.file.string()},
                         {"rows", std::to_string(diff->diff.rows.size())},
                         {"binary", diff->diff.binary ? "true" : "false"}});
  view.take_diff(std::move(diff->diff));
}

// The added (or already present) project is unfolded and scrolled to; the
// toast says which it was, from the project count before and after.
void on_completed(const Effects& e, const pending::AddingProject& p, const FinishedAction& o) {
  if (!o.ok) {
    e.toast(fmt::format("Add failed: {}", o.error));
    return;
  }
  e.sidebar.clear_filter();
  const morv_core::RuntimeSnapshot snapshot = e.runtime.snapshot();
  const std::size_t n = snapshot.projects.size();
  const auto& selected = snapshot.selection.project_id;
  if (!selected) {
    e.toast(n > p.count_before ? "Git project added" : "Project already added");
    return;
  }
  e.sidebar.reveal_project(*selected);
  if (n <= p.count_before) {
    e.toast("Project already added");
    return;
  }
  const bool directory =
      std::any_of(snapshot.projects.begin(), snapshot.projects.end(), [&](const auto& ps) {
        return ps.project.id == *selected && ps.project.kind == morv_core::ProjectKind::Directory;
      });
  e.toast(directory ? "Directory added · Git worktrees unavailable" : "Git project added");
}

// An opened thread shows the picker when asked for, else starts its
// remembered agent, else the agent pane's choice.
void on_completed(const Effects& e, const pending::OpeningThread& p, const FinishedAction& o) {
  if (!o.ok) {
    e.toast(fmt::format("Open failed: {}", o.error));
    return;
  }
  if (p.open_picker) {
    e.app.open_agent_picker(p.thread, p.anchor);
    return;
  }
  if (std::optional<morv_core::AgentKind> agent = e.runtime.agent_for_thread(p.thread)) {
    e.app.start_thread_agent(p.thread, *agent);
  } else {
    e.changes_view.hide();
    e.repaint.request_repaint();
  }
}

// The selected session's terminal is asked to take the keyboard.
void focus_selected_terminal(const Effects& e) {
  e.terminal.request_focus(e.runtime.snapshot().selection.session_id);
  e.repaint.request_repaint();
}

void on_completed(const Effects& e, const pending::StartingAgent& p, const FinishedAction& o) {
  if (!o.ok) {
    e.toast(fmt::format("Start {} failed: {}", p.agent_label, o.error));
    return;
  }
  focus_selected_terminal(e);
  e.toast(fmt::format("{} ready", p.agent_label));
}

void on_completed(const Effects& e, const pending::StoppingAgent& p, const FinishedAction& o) {
  if (!o.ok) {
    e.toast(fmt::format("Stop agent failed: {}", o.error));
    return;
  }
  if (!p.restart_agent) {
    e.toast("Coding agent stopped");
    return;
  }
  focus_selected_terminal(e);
  e.toast("Coding agent resumed");
}

// A refused removal opens the forced-removal form, centred where the
// removal was asked for, with git's refusal.
void on_completed(const Effects& e, const pending::RemovingWorktree& p, const FinishedAction& o) {
  if (o.ok) {
    e.toast(p.force ? "Worktree force removed" : "Worktree removed");
    return;
  }
  e.modal.open_force_removal(ForceRemoveForm{p.path.string(), o.error, p.project}, p.project,
                             p.anchor);
  if (p.force) e.toast("Force removal failed · details updated");
}

// A new worktree or thread is selected: the agent pane shows, to choose
// its agent.
void show_created(const Effects& e, const FinishedAction& o, std::string_view failed,
                  std::string done) {
  if (!o.ok) {
    e.toast(fmt::format("{}: {}", failed, o.error));
    return;
  }
  e.changes_view.hide();
  e.toast(std::move(done));
  e.repaint.request_repaint();
}

void on_completed(const Effects& e, const pending::CreatingWorktree&, const FinishedAction& o) {
  show_created(e, o, "Create failed", "Worktree created · choose a coding agent");
}

void on_completed(const Effects& e, const pending::CreatingThread&, const FinishedAction& o) {
  show_created(e, o, "Create thread failed", "Thread created · choose a coding agent");
}

void on_completed(const Effects& e, const pending::RemovingThread&, const FinishedAction& o) {
  e.toast(o.ok ? "Thread removed" : fmt::format("Remove thread failed: {}", o.error));
}

void on_completed(const Effects& e, const pending::SavingDefaultBase&, const FinishedAction& o) {
  e.toast(o.ok ? "Default base saved" : fmt::format("Save failed: {}", o.error));
}

void on_completed(const Effects& e, const pending::RemovingProject&, const FinishedAction& o) {
  e.toast(o.ok ? "Project removed" : fmt::format("Remove failed: {}", o.error));
}

void on_completed(const Effects& e, const pending::SavingSettings&, const FinishedAction& o) {
  e.toast(o.ok ? "Proxy settings saved · restart active agents to apply"
               : fmt::format("Save failed: {}", o.error));
}

void on_completed(const Effects& e, const pending::RevealingPath&, const FinishedAction& o) {
  e.toast(o.ok ? "Revealed in Finder" : fmt::format("Reveal failed: {}", o.error));
}

void on_completed(const Effects& e, const pending::ConfirmingUpdateHealth&,
                  const FinishedAction& o) {
  if (!o.ok) e.toast(fmt::format("Update health check failed: {}", o.error));
}

void on_completed(const Effects& e, const pending::FollowingStateFile&, const FinishedAction& o) {
  if (!o.ok) e.toast(fmt::format("Project refresh failed: {}", o.error));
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
  const Effects effects{*this, *runtime, repaint, modal, sidebar, changes_view, terminal, deps};
  std::visit([&](const auto& p) { on_completed(effects, p, finished); }, record);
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
