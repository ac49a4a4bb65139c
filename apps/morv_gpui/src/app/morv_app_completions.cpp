// Applying what the worker finished, and the update statuses, as state
// changes and toasts. Runs first in every frame.
#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>

#include "app/action_queue.hpp"
#include "app/morv_app.hpp"
#include "morv_core/log.hpp"
#include "morv_runtime/runtime.hpp"
#include "morv_update/updates_dir.hpp"

namespace morv_native {

namespace {

constexpr std::string_view kLog = "morv_native::app";

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

template <class T>
T* output_of(ActionCompletion& completion) {
  return completion.result ? std::get_if<T>(&*completion.result) : nullptr;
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
  const std::string error = completion.result ? std::string() : completion.result.error();
  const bool ok = completion.result.has_value();
  std::visit(
      Overloaded{
          [&](const pending::RefreshingProjects&) {
            if (!ok) {
              toast(fmt::format("Project refresh failed: {}", error));
              return;
            }
            // Only the start-up refresh carries this record, so a launch is
            // confirmed at most once; without an updates directory there is
            // nothing to confirm and nothing to say.
            auto updates_dir = morv_update::default_updates_dir();
            if (!updates_dir) return;
            enqueue_action(action::MarkHealthy{std::move(*updates_dir), std::string(kAppVersion)},
                           pending::ConfirmingUpdateHealth{});
          },
          [&](const pending::LoadingBranches& p) {
            if (!ok) {
              toast(fmt::format("Load branches failed: {}", error));
              return;
            }
            auto* branches = output_of<output::Branches>(completion);
            if (branches == nullptr) return;
            std::vector<std::string> names = std::move(branches->names);
            const std::string& base = modal.new_worktree.branch.base;
            if (!base.empty() && std::find(names.begin(), names.end(), base) == names.end()) {
              names.push_back(base);
            }
            std::stable_sort(names.begin(), names.end());
            names.erase(std::unique(names.begin(), names.end()), names.end());
            if (modal.shown.kind == ModalKind::Kind::NewWorktree &&
                modal.shown.project == p.project) {
              modal.new_worktree.branch_options = std::move(names);
            }
          },
          [&](const pending::ScanningChanges& p) {
            ChangesViewState& view = changes_view;
            const bool current = view.worktree && same_path(*view.worktree, p.worktree);
            if (!ok) {
              if (current) view.error = error;
              toast(fmt::format("Load changes failed: {}", error));
              return;
            }
            auto* scanned = output_of<output::Changes>(completion);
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
            if (selection) request_file_diff(p.worktree, *selection);
          },
          [&](const pending::LoadingDiff& p) {
            ChangesViewState& view = changes_view;
            const bool current = view.worktree && same_path(*view.worktree, p.worktree) &&
                                 view.selected && same_path(*view.selected, p.file);
            if (!ok) {
              if (current) view.error = error;
              toast(fmt::format("Load diff failed: {}", error));
              return;
            }
            auto* diff = output_of<output::FileDiff>(completion);
            if (diff == nullptr || !view.shown || !current) return;
            morv_core::log::debug(kLog, "file diff shown",
                                  {{"file", p.file.string()},
                                   {"rows", std::to_string(diff->diff.rows.size())},
                                   {"binary", diff->diff.binary ? "true" : "false"}});
            view.file_diff = std::move(diff->diff);
            view.error.clear();
          },
          [&](const pending::AddingProject& p) {
            if (!ok) {
              toast(fmt::format("Add failed: {}", error));
              return;
            }
            sidebar.project_filter.clear();
            const morv_core::RuntimeSnapshot snapshot = runtime->snapshot();
            const std::size_t n = snapshot.projects.size();
            if (const auto& selected = snapshot.selection.project_id) {
              sidebar.collapsed_projects.erase(*selected);
              sidebar.scroll_to_project = *selected;
              if (n > p.count_before) {
                const bool directory = std::any_of(
                    snapshot.projects.begin(), snapshot.projects.end(), [&](const auto& ps) {
                      return ps.project.id == *selected &&
                             ps.project.kind == morv_core::ProjectKind::Directory;
                    });
                toast(directory ? "Directory added · Git worktrees unavailable"
                                : "Git project added");
              } else {
                toast("Project already added");
              }
            } else {
              toast(n > p.count_before ? "Git project added" : "Project already added");
            }
          },
          [&](const pending::OpeningThread& p) {
            if (!ok) {
              toast(fmt::format("Open failed: {}", error));
              return;
            }
            if (p.open_picker) {
              open_agent_picker(p.thread, p.anchor);
              return;
            }
            if (std::optional<morv_core::AgentKind> agent = runtime->agent_for_thread(p.thread)) {
              start_thread_agent(p.thread, *agent);
            } else {
              changes_view.shown = false;
              repaint.request_repaint();
            }
          },
          [&](const pending::StartingAgent& p) {
            if (!ok) {
              toast(fmt::format("Start {} failed: {}", p.agent_label, error));
              return;
            }
            terminal.focus_request = runtime->snapshot().selection.session_id;
            terminal.focus_frames = kTerminalFocusFrames;
            repaint.request_repaint();
            toast(fmt::format("{} ready", p.agent_label));
          },
          [&](const pending::StoppingAgent& p) {
            if (!ok) {
              toast(fmt::format("Stop agent failed: {}", error));
              return;
            }
            if (!p.restart_agent) {
              toast("Coding agent stopped");
              return;
            }
            terminal.focus_request = runtime->snapshot().selection.session_id;
            terminal.focus_frames = kTerminalFocusFrames;
            repaint.request_repaint();
            toast("Coding agent resumed");
          },
          [&](const pending::RemovingWorktree& p) {
            if (ok) {
              toast(p.force ? "Worktree force removed" : "Worktree removed");
              return;
            }
            modal.force_remove = ForceRemoveForm{p.path.string(), error, p.project};
            open_modal_at(ModalKind::of(ModalKind::Kind::ForceRemoveWorktree, p.project), p.anchor);
            modal.centered = true;
            if (p.force) toast("Force removal failed · details updated");
          },
          [&](const pending::CreatingWorktree&) {
            if (!ok) {
              toast(fmt::format("Create failed: {}", error));
              return;
            }
            changes_view.shown = false;
            toast("Worktree created · choose a coding agent");
            repaint.request_repaint();
          },
          [&](const pending::CreatingThread&) {
            if (!ok) {
              toast(fmt::format("Create thread failed: {}", error));
              return;
            }
            changes_view.shown = false;
            toast("Thread created · choose a coding agent");
            repaint.request_repaint();
          },
          [&](const pending::RemovingThread&) {
            toast(ok ? "Thread removed" : fmt::format("Remove thread failed: {}", error));
          },
          [&](const pending::SavingDefaultBase&) {
            toast(ok ? "Default base saved" : fmt::format("Save failed: {}", error));
          },
          [&](const pending::RemovingProject&) {
            toast(ok ? "Project removed" : fmt::format("Remove failed: {}", error));
          },
          [&](const pending::SavingSettings&) {
            toast(ok ? "Proxy settings saved · restart active agents to apply"
                     : fmt::format("Save failed: {}", error));
          },
          [&](const pending::RevealingPath&) {
            toast(ok ? "Revealed in Finder" : fmt::format("Reveal failed: {}", error));
          },
          [&](const pending::ConfirmingUpdateHealth&) {
            if (!ok) toast(fmt::format("Update health check failed: {}", error));
          },
      },
      record);
}

}  // namespace morv_native
