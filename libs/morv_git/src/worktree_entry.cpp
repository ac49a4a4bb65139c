// Reading one working-tree entry for the diff engine.
#include <fmt/format.h>

#include <array>
#include <morv_core/utf8.hpp>

#include "file_system.hpp"
#include "morv_git/diff.hpp"

namespace morv_git {

std::expected<VersionContent, GitError> detail::read_worktree_entry(
    const FileSystem& fs, const std::filesystem::path& path) {
  const auto type = fs.entry_type(path);
  if (!type) return std::unexpected(GitError::io(type.error()));
  switch (*type) {
    case EntryType::symlink: {
      const auto target = fs.read_link(path);
      if (!target) return std::unexpected(GitError::io(target.error()));
      return VersionContent::of(morv_core::utf8_lossy(*target));
    }
    case EntryType::directory:
      return VersionContent::of("(directory or git submodule)");
    case EntryType::other:
      // A FIFO or a device could block the reader forever or never end.
      return std::unexpected(GitError::io(
          std::make_error_code(std::errc::invalid_argument),
          fmt::format("not a regular file: {}", morv_core::utf8_lossy(path.native()))));
    case EntryType::regular:
      break;
  }

  auto file = fs.open_regular(path);
  if (!file) return std::unexpected(GitError::io(file.error()));
  VersionContent content;
  std::array<char, 65536> buffer;
  while (true) {
    const auto got = (*file)->read(buffer.data(), buffer.size());
    if (!got) return std::unexpected(GitError::io(got.error()));
    if (*got == 0) break;
    content.append(std::string_view(buffer.data(), *got));
  }
  return content;
}

std::expected<VersionContent, GitError> diff::read_worktree_entry(
    const std::filesystem::path& path) {
  return detail::read_worktree_entry(detail::system_file_system(), path);
}

}  // namespace morv_git
