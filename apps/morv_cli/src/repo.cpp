// Repository resolution.
#include "repo.hpp"

#include "cli_errors.hpp"
#include "morv_core/paths.hpp"
#include "morv_core/utf8.hpp"
#include "morv_git/worktree.hpp"

namespace morv_cli {

morv_core::Result<void> require_utf8_path(const std::filesystem::path& path,
                                          std::string_view what) {
  if (morv_core::is_valid_utf8(path.native())) return {};
  return morv_core::fail(std::string(what) + " is not valid UTF-8: " + morv_core::path_text(path));
}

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
  const std::filesystem::path& dir = repo ? *repo : *cwd;
  auto root = morv_git::worktree::repo_root(dir);
  if (!root) {
    // git could not even start there (a missing or unreadable directory):
    // say which directory, with the system's reason as the cause.
    if (root.error().kind() == morv_git::GitError::Kind::Io) {
      return std::unexpected(
          from_os(root.error().code(), "open repository directory " + morv_core::path_text(dir)));
    }
    return std::unexpected(from_git(root.error()));
  }
  return *root;
}

}  // namespace morv_cli
