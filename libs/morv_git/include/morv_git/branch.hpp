// Read-only branch queries: the branches a worktree can be made from, the
// proposed default base and a worktree's current branch. Calls block while
// git runs; they keep no state and may run concurrently.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morv_git/error.hpp"

namespace morv_git::branch {

// Local and remote-tracking branch names, sorted by bytes without
// duplicates; git's failure is returned.
[[nodiscard]] std::expected<std::vector<std::string>, GitError> list_branches(
    const std::filesystem::path& repo);

// The listing's lines trimmed, without blanks, "origin/HEAD" and
// "upstream/HEAD", sorted by bytes and without duplicates.
std::vector<std::string> parse_branch_list(std::string_view text);

// origin's HEAD (as "origin/<name>"), else "main", else "master" when such
// a local branch exists, else none. Never fails.
std::optional<std::string> resolve_default_base(const std::filesystem::path& repo);

// The branch HEAD points to; none when detached or on any failure.
std::optional<std::string> current_branch(const std::filesystem::path& worktree);

}  // namespace morv_git::branch
