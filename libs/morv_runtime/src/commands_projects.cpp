// Adding, removing a project and setting its quick base. Adding works on
// the repository's main worktree whatever directory inside it was given, so
// a subdirectory or a linked worktree registers the same project.
#include <fmt/format.h>

#include <filesystem>
#include <system_error>

#include "commands.hpp"
#include "morv_core/utf8.hpp"
#include "morv_git/branch.hpp"
#include "morv_git/worktree.hpp"
#include "morv_store/project_paths.hpp"

namespace morv_runtime {

using morv_core::ProjectKind;

Result<void> RuntimeCore::add_project(const std::filesystem::path& path) {
  auto directory = morv_store::resolve_project_directory(path);
  if (!directory) return std::unexpected(directory.error());
  const std::filesystem::path canonical = std::move(*directory);

  // Only git's answer that no repository is here makes a directory project:
  // a repository that git is missing for or refuses must not be saved as one.
  auto inside = morv_git::worktree::is_inside_work_tree(canonical);
  if (!inside) return std::unexpected(Error::from(inside.error()));
  const bool git = *inside;
  std::error_code ec;
  std::filesystem::path main_path = canonical;
  std::vector<morv_core::WorktreeView> listed;
  if (git) {
    auto main = morv_git::worktree::main_worktree_path(canonical);
    if (!main) return std::unexpected(Error::from(main.error()));
    auto resolved = std::filesystem::canonical(*main, ec);
    main_path = ec ? *main : resolved;
    auto worktree_list = morv_git::worktree::list_worktrees(main_path);
    if (!worktree_list) return std::unexpected(Error::from(worktree_list.error()));
    listed = std::move(*worktree_list);
  }

  // The state file is JSON text, which cannot hold such a path: refuse
  // before anything is written rather than fail in the middle of saving.
  if (!morv_core::is_valid_utf8(main_path.native())) {
    return morv_core::fail(
        fmt::format("project path is not valid UTF-8 and cannot be saved in the state file: {}",
                    morv_core::path_text(main_path)));
  }

  auto record = morv_core::Project::make(morv_store::project_name(main_path), main_path);
  if (git) {
    record.quick_base = morv_git::branch::resolve_default_base(main_path);
  } else {
    record.kind = ProjectKind::Directory;
  }
  const ProjectKind kind = record.kind;

  auto added = commands::from_store(store()->lock()->add_project(std::move(record)));
  if (!added) return std::unexpected(added.error());
  const auto [id, already_present] = *added;

  if (store()->lock()->project(id) == nullptr) {
    return morv_core::fail(fmt::format("project disappeared after add: {}", id));
  }
  (*worktrees().lock())[id] = listed;

  if (auto reconciled = reconcile_project_threads(id, kind, main_path, listed); !reconciled) {
    return reconciled;
  }

  std::optional<morv_core::ThreadId> chosen;
  {
    auto store = this->store()->lock();
    if (kind == ProjectKind::Directory) {
      auto threads = store->threads_for_project(id);
      if (!threads.empty()) chosen = threads.front().id;
    } else if (const auto* thread = store->thread_for_git_worktree(id, main_path)) {
      chosen = thread->id;
    }
  }
  if (!chosen) return morv_core::fail(fmt::format("project has no thread after add: {}", id));
  if (auto selected = select_thread(*chosen); !selected) return selected;

  emit_projects_changed();
  std::string notice = already_present ? "Project already added"
                       : kind == ProjectKind::Git
                           ? "Git project added"
                           : "Directory project added \u00b7 Git worktrees unavailable";
  send_event(morv_core::event::Notice{std::move(notice), morv_core::event::kNoticeConfirmation});
  return {};
}

namespace commands {

Result<void> remove_project(RuntimeCore& rt, const cmd::RemoveProject& c) {
  std::vector<morv_core::ThreadId> threads;
  for (const auto& thread : rt.store()->lock()->threads_for_project(c.project_id)) {
    threads.push_back(thread.id);
  }
  for (const auto& thread : threads) {
    if (auto stopped = rt.stop_agent_process_for_thread(thread, true); !stopped) return stopped;
  }
  if (auto removed = from_store(rt.store()->lock()->remove_project(c.project_id)); !removed) {
    return removed;
  }
  rt.worktrees().lock()->erase(c.project_id);
  {
    auto selection = rt.selection().lock();
    if (selection->project_id == c.project_id) *selection = morv_core::Selection{};
  }
  rt.emit_projects_changed();
  return {};
}

Result<void> set_quick_base(RuntimeCore& rt, const cmd::SetQuickBase& c) {
  if (auto project = rt.ensure_worktree_project(c.project_id); !project) {
    return std::unexpected(project.error());
  }
  if (auto set = from_store(rt.store()->lock()->set_quick_base(c.project_id, c.base)); !set) {
    return set;
  }
  rt.emit_projects_changed();
  return {};
}

}  // namespace commands
}  // namespace morv_runtime
