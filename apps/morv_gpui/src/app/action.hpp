// The slow work of the desktop program as values: what the UI asks the
// action worker to do (`ActionKind`), numbered (`QueuedAction`), and what
// comes back (`ActionCompletion`: an `ActionOutput` or the failure's text).
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "morv_core/command.hpp"
#include "morv_core/ids.hpp"
#include "morv_git/diff.hpp"
#include "morv_git/status.hpp"

namespace morv_native {

namespace action {
struct RunCommand {
  morv_core::Command command;
};
struct ListBranches {
  morv_core::ProjectId project;
};
struct ScanChanges {
  std::filesystem::path worktree;
};
struct LoadFileDiff {
  std::filesystem::path worktree;
  morv_git::ChangedFile file;
};
struct RevealPath {
  std::filesystem::path path;
};
struct MarkHealthy {
  std::filesystem::path updates_dir;
  std::string version;
};
}  // namespace action

using ActionKind = std::variant<action::RunCommand, action::ListBranches, action::ScanChanges,
                                action::LoadFileDiff, action::RevealPath, action::MarkHealthy>;

struct QueuedAction {
  std::uint64_t id = 0;
  ActionKind action;
};

namespace output {
struct Done {};
struct Branches {
  std::vector<std::string> names;  // sorted by bytes, no duplicates
};
struct Changes {
  std::vector<morv_git::ChangedFile> files;
};
struct FileDiff {
  morv_git::FileDiff diff;
};
}  // namespace output

using ActionOutput =
    std::variant<output::Done, output::Branches, output::Changes, output::FileDiff>;
// What one action produced: its output, or its failure as one line of text.
using ActionResult = std::expected<ActionOutput, std::string>;

struct ActionCompletion {
  std::uint64_t id = 0;
  ActionResult result;
};

}  // namespace morv_native
