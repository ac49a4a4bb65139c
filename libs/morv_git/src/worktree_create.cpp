// Creating and removing worktrees. A creation that git reports as failed
// leaves no worktree and no branch behind, whatever git made before it
// failed.
#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <morv_core/paths.hpp>
#include <morv_core/utf8.hpp>
#include <system_error>

#include "morv_git/exec.hpp"
#include "morv_git/worktree.hpp"
#include "worktree_detail.hpp"

namespace morv_git::worktree {
namespace {

namespace fs = std::filesystem;

// git reads path arguments as bytes; rendering them as UTF-8 would name a
// different directory whenever the path is not valid UTF-8.
const std::string& path_arg(const fs::path& path) { return path.native(); }

// The start of a text that git would take for an option.
bool looks_like_option(std::string_view text) { return !text.empty() && text.front() == '-'; }

// Whether the branch exists; true as well when git cannot tell, so that a
// branch is never taken for this command's own when it may not be.
bool branch_exists(const NewWorktree& request) {
  auto shown = exec::git_ok(
      request.repo, {"show-ref", "--verify", "--quiet", "refs/heads/" + request.branch.value});
  return shown || shown.error().kind() != GitError::Kind::CommandFailed ||
         shown.error().status() != 1;
}

// Whether git lists a worktree of the request's branch at its path: one
// that a failed creation made whole.
bool made_worktree(const NewWorktree& request) {
  const auto views = list_entries(request.repo);
  if (!views) return false;
  return std::any_of(views->begin(), views->end(), [&](const morv_core::WorktreeView& view) {
    return view.branch == request.branch.value && morv_core::paths_equal(view.path, request.path);
  });
}

}  // namespace

std::expected<void, GitError> create_worktree(const NewWorktree& request) {
  if (looks_like_option(request.branch.value)) {
    return std::unexpected(GitError::other(
        fmt::format("branch name must not begin with '-': {}", request.branch.value)));
  }
  if (looks_like_option(request.base.value)) {
    return std::unexpected(GitError::other(
        fmt::format("base branch must not begin with '-': {}", request.base.value)));
  }
  struct stat info {};
  if (::stat(request.path.c_str(), &info) == 0) {
    return std::unexpected(GitError::other(
        fmt::format("path already exists: {}", morv_core::utf8_lossy(request.path.native()))));
  }
  const fs::path parent = parent_of(request.path);
  if (!parent.empty()) {
    std::error_code error;
    fs::create_directories(parent, error);
    if (error) return std::unexpected(GitError::io(error));
  }
  const bool branch_was_there = branch_exists(request);
  auto added = exec::git_ok(request.repo, {"worktree", "add", "-b", request.branch.value,
                                           path_arg(request.path), request.base.value});
  if (added || added.error().kind() != GitError::Kind::CommandFailed) return added;
  // git makes the branch first and keeps it whatever fails later: a
  // failing post-checkout hook leaves the whole worktree as well, a failed
  // checkout (a smudge filter that fails) the branch alone. A failure that
  // left either would report what is not so, and a retry would find the
  // path or the branch taken. The branch is this command's when it was not
  // there before: git refuses an existing one before it makes anything.
  if (made_worktree(request)) {
    if (auto discarded = discard_created_worktree(request); !discarded) {
      return std::unexpected(GitError::other(fmt::format(
          "{}; could not remove the worktree git made at {}: {}", added.error().message(),
          morv_core::path_text(request.path), discarded.error().message())));
    }
  } else if (!branch_was_there && branch_exists(request)) {
    if (auto deleted = exec::git_ok(request.repo, {"branch", "-D", "--", request.branch.value});
        !deleted) {
      return std::unexpected(GitError::other(
          fmt::format("{}; could not delete the branch git made, {}: {}", added.error().message(),
                      request.branch.value, deleted.error().message())));
    }
  }
  return added;
}

std::expected<void, GitError> discard_created_worktree(const NewWorktree& request) {
  if (auto removed = remove_worktree(request.repo, request.path, true); !removed) return removed;
  return exec::git_ok(request.repo, {"branch", "-D", "--", request.branch.value});
}

std::expected<void, GitError> remove_worktree(const fs::path& repo, const fs::path& path,
                                              bool force) {
  if (force) return exec::git_ok(repo, {"worktree", "remove", "--force", path_arg(path)});
  return exec::git_ok(repo, {"worktree", "remove", path_arg(path)});
}

}  // namespace morv_git::worktree
