// A registered project: a git repository (its threads are the repository's
// worktrees) or a plain directory (its threads all work in the directory).
// A plain value; the store owns the persisted list.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "morv_core/ids.hpp"
#include "morv_core/time.hpp"

namespace morv_core {

enum class ProjectKind { Git, Directory };

struct Project {
  ProjectId id;
  std::string name;
  std::filesystem::path main_path;
  ProjectKind kind = ProjectKind::Git;
  // Where new worktrees go, relative to `main_path`, with "{repo}" standing
  // for the repository's directory name.
  std::string worktree_dir_template;
  std::optional<std::string> quick_base;
  // Carried along from the state file unchanged; new projects have none.
  std::optional<std::string> preferred_editor;
  Timestamp created_at{};

  // A fresh git project created now, with the template "../worktrees/{repo}"
  // and no quick base. Callers registering a directory project or a quick
  // base set those fields afterwards.
  static Project make(std::string name, std::filesystem::path main_path);

  bool operator==(const Project&) const = default;
};

}  // namespace morv_core
