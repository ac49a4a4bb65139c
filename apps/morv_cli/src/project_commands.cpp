// `project add`, `project list` and `project set-quick-base`: the project
// records of the state file, each command with its own Store.
#include <fmt/format.h>

#include "cli_errors.hpp"
#include "commands.hpp"
#include "morv_core/debug_text.hpp"
#include "morv_core/paths.hpp"
#include "morv_git/branch.hpp"
#include "morv_git/worktree.hpp"
#include "morv_store/project_paths.hpp"
#include "morv_store/store.hpp"
#include "morv_store/worktree_threads.hpp"
#include "repo.hpp"

namespace morv_cli {

namespace {

using morv_core::Project;
using morv_core::ProjectKind;

// The debug form of an optional text: None, or Some("...") with
// quotes, backslashes and control characters escaped.
std::string debug_quick_base(const std::optional<std::string>& quick) {
  if (!quick) return "None";
  return "Some(" + morv_core::debug_quoted(*quick) + ")";
}

morv_core::Result<void> project_add(const ParsedArgs& args, const Console& console) {
  auto resolved = morv_store::resolve_project_directory(*args.value("path"));
  if (!resolved) return std::unexpected(resolved.error());
  const std::filesystem::path dir = std::move(*resolved);

  // A repository that git is missing for or refuses is an error, never a
  // directory project: the wrong kind would stick once saved.
  auto inside = morv_git::worktree::is_inside_work_tree(dir);
  if (!inside) return std::unexpected(from_git(inside.error()));
  const bool is_git = *inside;
  std::filesystem::path project_path = dir;
  if (is_git) {
    auto main = morv_git::worktree::main_worktree_path(dir);
    if (!main) return std::unexpected(from_git(main.error()));
    project_path = morv_core::canonical_path(*main).value_or(*main);
  }

  if (auto utf8 = require_utf8_path(project_path, "project path"); !utf8) return utf8;

  Project project = Project::make(morv_store::project_name(project_path), project_path);
  const auto quick_base = args.value("quick_base");
  if (!is_git) {
    if (quick_base) return morv_core::fail("--quick-base requires a Git project");
    project.kind = ProjectKind::Directory;
  } else {
    project.quick_base =
        quick_base ? quick_base : morv_git::branch::resolve_default_base(project_path);
  }

  auto store = morv_store::Store::open_default();
  if (!store) return std::unexpected(from_store(store.error()));
  auto added = store->add_project(std::move(project));
  if (!added) return std::unexpected(from_store(added.error()));
  const morv_core::ProjectId id = added->id;

  if (is_git) {
    auto worktrees = morv_git::worktree::list_worktrees(project_path);
    if (!worktrees) return std::unexpected(from_git(worktrees.error()));
    auto not_utf8 = morv_store::ensure_worktree_threads(*store, id, *worktrees);
    if (!not_utf8) return std::unexpected(from_store(not_utf8.error()));
    for (const std::filesystem::path& path : *not_utf8) {
      console.warning("worktree path is not valid UTF-8; no thread recorded: " +
                      morv_core::path_text(path));
    }
  } else {
    auto thread = store->ensure_directory_thread(id, project_path);
    if (!thread) return std::unexpected(from_store(thread.error()));
  }

  console.line(fmt::format("{} {} project  path={}  id={}",
                           added->already_present ? "existing" : "added",
                           is_git ? "Git" : "directory", morv_core::path_text(project_path), id));
  return {};
}

morv_core::Result<void> project_list(const ParsedArgs&, const Console& console) {
  auto store = morv_store::Store::open_default();
  if (!store) return std::unexpected(from_store(store.error()));
  for (const Project& p : store->data().projects) {
    console.line(
        fmt::format("{}\t{}\tthreads={}\tquick={}", p.name, morv_core::path_text(p.main_path),
                    store->threads_for_project(p.id).size(), debug_quick_base(p.quick_base)));
  }
  return {};
}

morv_core::Result<void> project_set_quick_base(const ParsedArgs& args, const Console& console) {
  const std::string wanted = *args.value("project");
  const std::string base = *args.value("base");
  auto store = morv_store::Store::open_default();
  if (!store) return std::unexpected(from_store(store.error()));

  const Project* match = nullptr;
  for (const Project& p : store->data().projects) {
    // Name and path are tested on each project before the next one, so an
    // earlier project whose path contains the text wins.
    if (p.name == wanted || morv_core::path_text(p.main_path).find(wanted) != std::string::npos) {
      match = &p;
      break;
    }
  }
  if (match == nullptr) return morv_core::fail("project not found: " + wanted);
  if (match->kind == ProjectKind::Directory) {
    return morv_core::fail("default base requires a Git project");
  }
  const morv_core::ProjectId id = match->id;
  if (auto saved = store->set_quick_base(id, base); !saved) {
    return std::unexpected(from_store(saved.error()));
  }
  console.line("quick_base set to " + base);
  return {};
}

}  // namespace

CommandEntry project_command() {
  return group("project",
               "Register a Git repository or regular project directory in the local store",
               {
                   leaf("add", "",
                        {positional("path", ValueKind::Path),
                         option("quick_base", ValueKind::Text,
                                "Set quick base (default: resolve origin/HEAD)")},
                        &project_add),
                   leaf("list", "", {}, &project_list),
                   leaf("set-quick-base", "",
                        {positional("project", ValueKind::Text, "Project name or path substring"),
                         positional("base", ValueKind::Text)},
                        &project_set_quick_base),
               });
}

}  // namespace morv_cli
