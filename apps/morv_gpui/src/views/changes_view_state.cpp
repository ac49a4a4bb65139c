#include "views/changes_view_state.hpp"

#include <algorithm>

#include "morv_core/paths.hpp"

namespace morv_native {

void ChangesViewState::show(const std::filesystem::path& shown_worktree) {
  shown = true;
  if (lists(shown_worktree)) return;
  worktree = shown_worktree;
  files.clear();
  selected.reset();
  file_diff.reset();
  error.clear();
  collapsed_dirs.clear();
}

bool ChangesViewState::lists(const std::filesystem::path& path) const {
  return worktree && morv_core::lexically_equal_paths(*worktree, path);
}

bool ChangesViewState::compares(const std::filesystem::path& path,
                                const std::filesystem::path& file) const {
  return lists(path) && selected && morv_core::lexically_equal_paths(*selected, file);
}

const morv_git::ChangedFile* ChangesViewState::select(const std::filesystem::path& file) {
  const auto it = std::find_if(files.begin(), files.end(), [&](const morv_git::ChangedFile& c) {
    return morv_core::lexically_equal_paths(c.path, file);
  });
  if (it == files.end()) return nullptr;
  selected = file;
  file_diff.reset();
  error.clear();
  return &*it;
}

std::optional<std::filesystem::path> ChangesViewState::take_scan(
    const std::filesystem::path& scanned, std::vector<morv_git::ChangedFile> found) {
  if (!shown || !lists(scanned)) return std::nullopt;
  std::optional<std::filesystem::path> selection;
  if (selected && std::any_of(found.begin(), found.end(), [&](const auto& f) {
        return morv_core::lexically_equal_paths(f.path, *selected);
      })) {
    selection = selected;
  } else if (!found.empty()) {
    selection = found.front().path;
  }
  files = std::move(found);
  selected = selection;
  file_diff.reset();
  error.clear();
  return selection;
}

void ChangesViewState::take_diff(morv_git::FileDiff diff) {
  file_diff = std::move(diff);
  error.clear();
}

void ChangesViewState::scan_failed(const std::filesystem::path& scanned, std::string why) {
  if (lists(scanned)) error = std::move(why);
}

void ChangesViewState::diff_failed(const std::filesystem::path& compared,
                                   const std::filesystem::path& file, std::string why) {
  if (compares(compared, file)) error = std::move(why);
}

}  // namespace morv_native
