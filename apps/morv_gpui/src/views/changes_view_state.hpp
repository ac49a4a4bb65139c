// What the Changes view keeps between frames: whether it is shown instead
// of the agent pane, the worktree it lists, that worktree's changes, the
// selected file with its comparison, the last error and the folded
// directories. The completions of scans and comparisons fill it; the view
// draws from it and only requests work.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "morv_git/diff.hpp"
#include "morv_git/status.hpp"

namespace morv_native {

struct PreparedDiff;

struct ChangesViewState {
  bool shown = false;  // the bottom bar's "Changes" tab is selected
  std::optional<std::filesystem::path> worktree;
  std::vector<morv_git::ChangedFile> files;
  std::optional<std::filesystem::path> selected;
  std::optional<morv_git::FileDiff> file_diff;
  std::string error;  // of the last failed scan or comparison
  std::set<std::string> collapsed_dirs;
  // The shown comparison's rows as the pane paints them, made once per diff.
  std::shared_ptr<PreparedDiff> prepared;
};

}  // namespace morv_native
