// What each action does on the worker. Failures become text one way: the
// outermost message of an application error, the git error's text, the
// update error's text.
#include <fmt/format.h>

#include "app/action_queue.hpp"
#include "morv_git/branch.hpp"
#include "morv_runtime/runtime.hpp"
#include "morv_update/update_pass.hpp"
#include "platform/desktop_deps.hpp"

namespace morv_native {
namespace {

// What a run may use beside the action itself.
struct RunContext {
  morv_runtime::Runtime& runtime;
  const DesktopDeps& deps;
};

ActionResult run(const RunContext& rc, const action::RunCommand& a) {
  morv_runtime::Runtime& runtime = rc.runtime;
  auto done = runtime.handle(a.command);
  if (!done) return std::unexpected(done.error().message());
  return output::Done{};
}

ActionResult run(const RunContext& rc, const action::ListBranches& a) {
  morv_runtime::Runtime& runtime = rc.runtime;
  auto project = runtime.ensure_worktree_project(a.project);
  if (!project) return std::unexpected(project.error().message());
  auto branches = morv_git::branch::list_branches(project->main_path);
  if (!branches) return std::unexpected(branches.error().message());
  return output::Branches{std::move(*branches)};
}

ActionResult run(const RunContext&, const action::ScanChanges& a) {
  auto changes = morv_git::diff::worktree_changes(a.worktree);
  if (!changes) return std::unexpected(changes.error().message());
  return output::Changes{std::move(*changes)};
}

ActionResult run(const RunContext&, const action::LoadFileDiff& a) {
  auto diff = morv_git::diff::file_diff(a.worktree, a.file);
  if (!diff) return std::unexpected(diff.error().message());
  return output::FileDiff{std::move(*diff)};
}

// Linux has no "reveal": the file manager opens the folder that holds the
// path. Never `open`, which on Debian is openvt.
ActionResult run(const RunContext& rc, const action::RevealPath& a) {
  std::filesystem::path folder = a.path.parent_path();
  if (folder.empty()) folder = a.path;
  auto outcome = run_process(*rc.deps.processes, "xdg-open", {folder.string()}, false);
  if (!outcome) return std::unexpected(outcome.error());
  if (!outcome->success()) {
    return std::unexpected(
        fmt::format("reveal command exited with {}", exit_status_text(outcome->wait_status)));
  }
  return output::Done{};
}

// Blocking file work, run on the worker itself; whether a marker was
// written does not matter here.
ActionResult run(const RunContext&, const action::MarkHealthy& a) {
  auto confirmed = morv_update::confirm_update_health(a.updates_dir, a.version);
  if (!confirmed) return std::unexpected(confirmed.error().message());
  return output::Done{};
}

}  // namespace

ActionResult run_action(morv_runtime::Runtime& runtime, const ActionKind& action,
                        const DesktopDeps& deps) {
  const RunContext rc{runtime, deps};
  return std::visit([&](const auto& a) { return run(rc, a); }, action);
}

}  // namespace morv_native
