// What the Changes view keeps between frames: whether it is shown instead
// of the agent pane, the worktree it lists, that worktree's changes, the
// selected file with its comparison, the last error and the folded
// directories. The view draws from it and only requests work; the
// completions of scans and comparisons reach it through the operations
// below, on the UI thread.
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

  // Shown instead of the agent pane, listing `worktree`; another worktree
  // than the one listed starts empty.
  void show(const std::filesystem::path& worktree);
  void hide() { shown = false; }
  // It lists `worktree` (paths compared by component).
  bool lists(const std::filesystem::path& worktree) const;
  // It lists `worktree` with `file` selected.
  bool compares(const std::filesystem::path& worktree, const std::filesystem::path& file) const;
  // A new scan was asked for: the last error no longer stands.
  void clear_error() { error.clear(); }
  // Selects a listed file for its comparison, dropping the one shown; its
  // change, or null (and nothing changes) when the file is not listed.
  const morv_git::ChangedFile* select(const std::filesystem::path& file);

  // A scan of `worktree` found `found`. While the view is shown with that
  // worktree the list is replaced; the selection stays on its file when it
  // is still listed, else moves to the first: the file whose comparison is
  // then wanted (none without a change, or when the scan is not shown).
  std::optional<std::filesystem::path> take_scan(const std::filesystem::path& worktree,
                                                 std::vector<morv_git::ChangedFile> found);
  // The comparison of the selected file, which `compares` said it is.
  void take_diff(morv_git::FileDiff diff);
  // A failed scan of `worktree`, or comparison of `file` in it: its error
  // shows while that is what the view lists (or compares).
  void scan_failed(const std::filesystem::path& worktree, std::string why);
  void diff_failed(const std::filesystem::path& worktree, const std::filesystem::path& file,
                   std::string why);
};

}  // namespace morv_native
