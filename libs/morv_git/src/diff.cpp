// file_diff: fetching both versions, the binary and size tests, and the
// line split before alignment.
#include "morv_git/diff.hpp"

#include <morv_core/paths.hpp>
#include <morv_core/utf8.hpp>

#include <fmt/format.h>

#include <algorithm>

#include "file_system.hpp"
#include "run_git.hpp"

namespace morv_git::diff {
namespace {

namespace fs = std::filesystem;

class VersionSink final : public detail::OutputSink {
 public:
  void write(std::string_view chunk) override { content.append(chunk); }
  VersionContent content;
};

bool is_worktree_relative(const std::string& path) {
  if (path.empty() || path.front() == '/') return false;
  const auto parts = morv_core::path_components(path);
  return std::none_of(parts.begin(), parts.end(), [](std::string_view part) { return part == ".."; });
}

// HEAD's version; every failure gives an empty version, so a file that git
// cannot show still appears, as entirely new.
VersionContent head_version(const fs::path& worktree, const ChangedFile& file) {
  const std::string spec = "HEAD:" + git_path(fs::path(file.old_path.value_or(file.path)));
  const std::string_view args[] = {"show", "--no-textconv", spec};
  VersionSink sink;
  if (!detail::run_git(detail::system_launcher(), worktree, args, sink)) return {};
  return std::move(sink.content);
}

bool is_ascii(std::string_view bytes) {
  unsigned char any = 0;
  for (const char c : bytes) any |= static_cast<unsigned char>(c);
  return any < 0x80;
}

}  // namespace

std::string git_path(const fs::path& path) {
  std::string out;
  for (const std::string_view part : morv_core::path_components(path.native())) {
    if (part == "/" || part == "." || part == "..") continue;
    if (!out.empty()) out += '/';
    out += morv_core::utf8_lossy(part);
  }
  return out;
}

std::vector<std::string> text_lines(std::string_view bytes) {
  std::string decoded;
  std::string_view text = bytes;
  if (!is_ascii(bytes)) {
    decoded = morv_core::utf8_lossy(bytes);
    text = decoded;
  }
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    start = end + 1;
  }
  return lines;
}

Comparison compare_versions(const VersionContent& old_version, const VersionContent& new_version) {
  Comparison out;
  out.binary = old_version.has_nul() || new_version.has_nul();
  out.truncated = old_version.over_cap() || new_version.over_cap();
  if (out.binary) return out;
  const auto compared = [](const VersionContent& version) {
    return std::string_view(version.head()).substr(0, VersionContent::kCompareCap);
  };
  const std::vector<std::string> old_lines = text_lines(compared(old_version));
  const std::vector<std::string> new_lines = text_lines(compared(new_version));
  out.rows = align_lines(old_lines, new_lines);
  return out;
}

std::expected<FileDiff, GitError> file_diff(const fs::path& worktree, const ChangedFile& file) {
  if (!is_worktree_relative(file.path)) {
    return std::unexpected(GitError::other(fmt::format("invalid worktree-relative path: {}", file.path)));
  }
  if (file.old_path && !is_worktree_relative(*file.old_path)) {
    return std::unexpected(
        GitError::other(fmt::format("invalid worktree-relative path: {}", *file.old_path)));
  }

  VersionContent old_version;
  if (file.kind != ChangeKind::added && file.kind != ChangeKind::untracked) {
    old_version = head_version(worktree, file);
  }
  VersionContent new_version;
  if (file.kind != ChangeKind::deleted) {
    auto read = read_worktree_entry(worktree / fs::path(file.path));
    if (!read) return std::unexpected(std::move(read.error()));
    new_version = std::move(*read);
  }

  Comparison comparison = compare_versions(old_version, new_version);
  return FileDiff{file, std::move(comparison.rows), comparison.binary, comparison.truncated};
}

}  // namespace morv_git::diff
