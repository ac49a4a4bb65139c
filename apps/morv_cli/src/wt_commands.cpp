// `wt list`, `wt new` and `wt remove`: git worktrees of a repository, with
// the threads of a registered project kept in step. A state file that
// cannot be opened never stops these commands; it only means no thread is
// registered or removed.
#include <fmt/format.h>

#include "cli_errors.hpp"
#include "commands.hpp"
#include "morv_core/paths.hpp"
#include "morv_git/branch.hpp"
#include "morv_git/path.hpp"
#include "morv_git/worktree.hpp"
#include "morv_store/project_paths.hpp"
#include "morv_store/store.hpp"
#include "repo.hpp"
#include "run_pi.hpp"

namespace morv_cli {

namespace {

using morv_core::Project;

constexpr std::string_view kDefaultTemplate = "../worktrees/{repo}";

std::optional<std::filesystem::path> repo_arg(const ParsedArgs& args) {
  if (auto repo = args.value("repo")) return std::filesystem::path(*repo);
  return std::nullopt;
}

// The first project whose main path equals the repository component by
// component, as stored and as resolved (no canonicalisation).
const Project* registered_project(const morv_store::Store& store,
                                  const std::filesystem::path& repo) {
  for (const Project& p : store.data().projects) {
    if (morv_core::lexically_equal_paths(p.main_path, repo)) return &p;
  }
  return nullptr;
}

morv_core::Result<void> wt_list(const ParsedArgs& args, const Console& console) {
  auto repo = resolve_repo(repo_arg(args));
  if (!repo) return std::unexpected(repo.error());
  auto worktrees = morv_git::worktree::list_worktrees(*repo);
  if (!worktrees) return std::unexpected(from_git(worktrees.error()));
  for (const morv_core::WorktreeView& wt : *worktrees) {
    console.line(fmt::format("{}\t{}\tmain={}\tlocked={}", morv_core::path_text(wt.path),
                             wt.branch.value_or("detached"), wt.is_main, wt.locked));
  }
  return {};
}

morv_core::Result<void> wt_new(const ParsedArgs& args, const Console& console) {
  const std::string name = *args.value("name");
  auto repo = resolve_repo(repo_arg(args));
  if (!repo) return std::unexpected(repo.error());

  std::string dir_template(kDefaultTemplate);
  std::optional<std::string> quick_base;
  if (auto store = morv_store::Store::open_default()) {
    if (const Project* project = registered_project(*store, *repo)) {
      dir_template = project->worktree_dir_template;
      quick_base = project->quick_base;
    }
  }

  std::string base;
  if (auto given = args.value("base")) {
    base = *given;
  } else {
    auto resolved = morv_git::branch::resolve_default_base(*repo);
    if (quick_base) {
      base = *quick_base;
    } else if (resolved) {
      base = *resolved;
    } else {
      return morv_core::fail("no base: pass --base or set quick base");
    }
  }

  const std::filesystem::path dir = morv_git::path::worktree_path(*repo, dir_template, name);
  console.line("repo  " + morv_core::path_text(*repo));
  console.line("base  " + base);
  console.line("path  " + morv_core::path_text(dir));
  if (args.flag("path_only")) return {};

  const morv_git::NewWorktree request{*repo, morv_git::BranchName(name), dir,
                                      morv_git::BaseRef(base)};
  if (auto created = morv_git::worktree::create_worktree(request); !created) {
    return std::unexpected(from_git(created.error()));
  }

  // A fresh read: the project is looked up again in it, since the file may
  // have changed while git ran.
  if (auto store = morv_store::Store::open_default()) {
    if (const Project* project = registered_project(*store, *repo)) {
      auto thread =
          store->ensure_git_thread(project->id, dir, morv_store::worktree_thread_title(dir, name));
      if (!thread) {
        // A worktree without its thread is half-done work, and a retry
        // would find its path taken: take back what git made.
        morv_core::Error error = from_store(thread.error());
        if (auto discarded = morv_git::worktree::discard_created_worktree(request); !discarded) {
          error = std::move(error).context(
              fmt::format("could not remove the new worktree {} after saving failed: {}",
                          morv_core::path_text(dir), discarded.error().message()));
        }
        return std::unexpected(std::move(error));
      }
    }
  }
  console.line(fmt::format("created worktree {} from {}", name, base));

  if (args.flag("pi")) return run_pi(console, dir, *repo, name, base, false);
  return {};
}

morv_core::Result<void> wt_remove(const ParsedArgs& args, const Console& console) {
  const std::filesystem::path typed = *args.value("path");
  auto repo = resolve_repo(repo_arg(args));
  if (!repo) return std::unexpected(repo.error());
  // git and the thread look-up must see the same worktree: a relative path
  // means the same thing to both, relative to the current directory.
  auto cwd = current_directory();
  if (!cwd) return std::unexpected(cwd.error());
  const std::filesystem::path path = typed.is_absolute() ? typed : *cwd / typed;
  // Threads keep canonical paths; once the directory is gone only this
  // form, taken now, still matches them.
  const std::filesystem::path thread_path = morv_core::weakly_canonical_path(path);

  std::optional<morv_store::Store> store;
  std::optional<morv_core::ProjectId> project_id;
  if (auto opened = morv_store::Store::open_default()) {
    store = std::move(*opened);
    if (const Project* project = registered_project(*store, *repo)) project_id = project->id;
  }

  auto removed = morv_git::worktree::remove_worktree(*repo, path, args.flag("force"));
  // git knows no worktree where nothing is left (one deleted and pruned
  // outside): its thread, when there is one, can only go this way.
  if (!removed && !(project_id && morv_core::nothing_at(path))) {
    return std::unexpected(from_git(removed.error()));
  }
  // Chosen under the lock, after git: a thread that another command
  // ensured for this worktree meanwhile goes too.
  std::optional<morv_core::ThreadId> dropped;
  if (project_id) {
    auto thread = store->remove_git_thread(*project_id, thread_path);
    if (!thread) return std::unexpected(from_store(thread.error()));
    dropped = *thread;
  }
  if (!removed) {
    if (!dropped) return std::unexpected(from_git(removed.error()));
    console.line("worktree " + morv_core::path_text(typed) +
                 " was already gone; removed its thread");
    return {};
  }
  console.line("removed " + morv_core::path_text(typed));
  return {};
}

}  // namespace

CommandEntry wt_command() {
  const ArgumentEntry repo = option("repo", ValueKind::Path);
  return group("wt", "Worktree operations against a main repo path",
               {
                   leaf("list", "", {repo}, &wt_list),
                   leaf("new", "Create worktree: new branch from base (quick base or --base)",
                        {positional("name", ValueKind::Text), repo,
                         option("base", ValueKind::Text,
                                "Base ref (default: store quick_base or origin/HEAD)"),
                         flag("path_only", "Print path only, do not run git (debug)"),
                         flag("pi", "After create, run pi in the new worktree")},
                        &wt_new),
                   leaf("remove", "", {positional("path", ValueKind::Path), repo, flag("force")},
                        &wt_remove),
               });
}

}  // namespace morv_cli
