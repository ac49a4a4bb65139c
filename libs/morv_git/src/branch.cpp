// Branch listing, default-base proposal and current branch.
#include "morv_git/branch.hpp"

#include <algorithm>
#include <morv_core/utf8.hpp>

#include "morv_git/exec.hpp"

namespace morv_git::branch {

std::vector<std::string> parse_branch_list(std::string_view text) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = morv_core::trim_white_space(text.substr(start, end - start));
    if (!line.empty() && line != "origin/HEAD" && line != "upstream/HEAD") names.emplace_back(line);
    start = end + 1;
  }
  std::stable_sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::expected<std::vector<std::string>, GitError> list_branches(const std::filesystem::path& repo) {
  auto text =
      exec::git(repo, {"for-each-ref", "--format=%(refname:short)", "refs/heads", "refs/remotes"});
  if (!text) return std::unexpected(std::move(text.error()));
  return parse_branch_list(*text);
}

std::optional<std::string> resolve_default_base(const std::filesystem::path& repo) {
  if (const auto head = exec::git(repo, {"symbolic-ref", "--quiet", "refs/remotes/origin/HEAD"})) {
    std::string_view name = morv_core::trim_white_space(*head);
    if (!name.empty()) {
      if (name.starts_with("refs/remotes/")) name.remove_prefix(13);
      return std::string(name);
    }
  }
  for (const std::string_view candidate : {"main", "master"}) {
    const std::string ref = "refs/heads/" + std::string(candidate);
    if (exec::git_ok(repo, {"show-ref", "--verify", "--quiet", ref})) return std::string(candidate);
  }
  return std::nullopt;
}

std::optional<std::string> current_branch(const std::filesystem::path& worktree) {
  const auto text = exec::git(worktree, {"symbolic-ref", "--quiet", "--short", "HEAD"});
  if (!text) return std::nullopt;
  const std::string_view name = morv_core::trim_white_space(*text);
  if (name.empty()) return std::nullopt;
  return std::string(name);
}

}  // namespace morv_git::branch
