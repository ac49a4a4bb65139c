// The new-worktree path rule: where a worktree of a given name goes, from
// the repository's top level and the project's directory template. Pure:
// reads no file, runs no git, never fails; thread-safe.
#pragma once

#include <filesystem>
#include <string_view>

namespace morv_git::path {

// "{repo}" in the template becomes the name of the top level's directory
// ("repo" when it has none or it is not UTF-8); a template without it gets
// that name appended. Relative templates are taken from the top level. The
// worktree name follows with "/", ":" and "\" replaced by "-", and the
// result is normalised lexically (no ".", no "..", no trailing separator).
// Example: /x/app, "../worktrees/{repo}", "feat/a" -> /x/worktrees/app/feat-a.
std::filesystem::path worktree_path(const std::filesystem::path& top_level,
                                    std::string_view dir_template, std::string_view name);

}  // namespace morv_git::path
