// Repository resolution.
#include "repo.hpp"

#include "cli_errors.hpp"
#include "morv_core/utf8.hpp"
#include "morv_git/worktree.hpp"

namespace morv_cli {

morv_core::Result<std::filesystem::path> current_directory() {
  std::error_code ec;
  std::filesystem::path cwd = std::filesystem::current_path(ec);
  if (ec) return std::unexpected(from_os(ec));
  return cwd;
}

morv_core::Result<std::filesystem::path> resolve_repo(
    const std::optional<std::filesystem::path>& repo) {
  auto cwd = current_directory();
  if (!cwd) return std::unexpected(cwd.error());
  auto root = morv_git::worktree::repo_root(repo ? *repo : *cwd);
  if (!root) return std::unexpected(from_git(root.error()));
  return *root;
}

}  // namespace morv_cli
