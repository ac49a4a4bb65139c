// Worktree operations: listing with a dirty flag per entry, the top level
// and the main worktree of a repository, the work-tree test, and creating
// and removing a worktree. Every call blocks while git runs (use a worker
// thread); none keeps state, so calls may run concurrently.
#pragma once

#include <expected>
#include <filesystem>
#include <morv_core/worktree_view.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "morv_git/error.hpp"

namespace morv_git {

// Distinct wrappers, so a branch, a base and a path cannot be passed in
// each other's place.
struct BranchName {
  explicit BranchName(std::string name) : value(std::move(name)) {}
  std::string value;
};

struct BaseRef {
  explicit BaseRef(std::string ref) : value(std::move(ref)) {}
  std::string value;
};

struct NewWorktree {
  std::filesystem::path repo;  // the repository's main path; git runs there
  BranchName branch;           // the new branch, exactly as the user typed it
  std::filesystem::path path;  // the new worktree's directory
  BaseRef base;                // what the branch is made from
};

namespace worktree {

using morv_core::WorktreeView;

// "worktree list --porcelain -z" in `repo`, then one status run per
// non-bare entry for its dirty flag (a failing status counts as clean). The
// status runs go in parallel, at most one per processor; the list keeps
// git's order. The listing's failure is returned. Paths keep git's bytes.
// The main worktree is named by its checkout directory also where git
// names it by its git directory (a submodule, a separate git directory).
[[nodiscard]] std::expected<std::vector<WorktreeView>, GitError> list_worktrees(
    const std::filesystem::path& repo);

// Reads git's porcelain listing; `repo` decides which entry is main. Never fails.
std::vector<WorktreeView> parse_porcelain(std::string_view text, const std::filesystem::path& repo);
// The same for the NUL-terminated listing ("-z"), whose paths may hold any
// byte but NUL, line breaks and carriage returns included.
std::vector<WorktreeView> parse_porcelain_z(std::string_view bytes,
                                            const std::filesystem::path& repo);

// The top level of the working tree that contains `dir`, byte for byte as
// git printed it (white space at its ends belongs to the path).
[[nodiscard]] std::expected<std::filesystem::path, GitError> repo_root(
    const std::filesystem::path& dir);

// The main worktree's checkout directory, also when `dir` is inside a
// linked worktree; for a linked worktree of a bare repository, which has
// no main worktree, the linked worktree's top level.
[[nodiscard]] std::expected<std::filesystem::path, GitError> main_worktree_path(
    const std::filesystem::path& dir);

// Whether `dir` is inside a work tree, by git's own answer: true for
// "true"; false for "false" (inside a repository's git directory) and for
// git's refusal because no repository contains `dir`, and, with git
// missing, for a `dir` that has no ".git" entry in it or in any directory
// above it. Anything else is the error: git missing near such an entry
// (GitNotFound), a repository git will not read (for example one it finds
// of dubious ownership) or any other failure, so that a repository is never
// taken for a plain directory.
[[nodiscard]] std::expected<bool, GitError> is_inside_work_tree(const std::filesystem::path& dir);

// Makes the branch at the base and checks it out in a new directory.
// Refused before git runs: a branch or base beginning with "-" (git would
// read it as an option), and an existing path ("path already exists: {}").
// Missing parent directories are created (Io on failure) and stay even when
// git then fails. When git fails after it made the branch (a checkout that
// fails leaves it; a checkout hook that exits non-zero leaves the worktree
// too), what it made is taken back and git's failure returned; Other, with
// both texts, when that fails too.
[[nodiscard]] std::expected<void, GitError> create_worktree(const NewWorktree& request);

// Takes back a `create_worktree` of `request` that succeeded, for a caller
// whose next step failed: removes the new worktree (forced: checkout hooks
// may have written into it) and deletes the branch the creation made, so
// that the same request can be made again. The first failure is returned.
[[nodiscard]] std::expected<void, GitError> discard_created_worktree(const NewWorktree& request);

// "worktree remove [--force] <path>" in `repo`; git's refusal of a dirty
// worktree comes back as CommandFailed.
[[nodiscard]] std::expected<void, GitError> remove_worktree(const std::filesystem::path& repo,
                                                            const std::filesystem::path& path,
                                                            bool force);

}  // namespace worktree
}  // namespace morv_git
