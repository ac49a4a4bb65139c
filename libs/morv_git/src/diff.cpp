// file_diff: fetching both versions, the binary and size tests, and the
// line split before alignment.
#include "morv_git/diff.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <morv_core/paths.hpp>
#include <morv_core/utf8.hpp>

#include "align_views.hpp"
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
  return std::none_of(parts.begin(), parts.end(),
                      [](std::string_view part) { return part == ".."; });
}

// HEAD's version; every failure gives an empty version, so a file that git
// cannot show still appears, as entirely new.
VersionContent head_version(const fs::path& worktree, const ChangedFile& file) {
  const std::string revision = "HEAD:" + git_path(fs::path(file.old_path.value_or(file.path)));
  const std::string_view args[] = {"show", "--no-textconv", revision};
  VersionSink sink;
  if (!detail::run_git(detail::system_launcher(), worktree, args, sink)) return {};
  return std::move(sink.content);
}

// The bytes as UTF-8 text; pure ASCII (the common case) is used in place.
class DecodedText {
 public:
  explicit DecodedText(std::string_view bytes) : view_(bytes) {
    unsigned char any = 0;
    for (const char c : bytes) any |= static_cast<unsigned char>(c);
    if (any >= 0x80) {
      decoded_ = morv_core::utf8_lossy(bytes);
      view_ = decoded_;
    }
  }
  DecodedText(const DecodedText&) = delete;
  DecodedText& operator=(const DecodedText&) = delete;
  std::string_view view() const { return view_; }

 private:
  std::string decoded_;
  std::string_view view_;
};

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
  const DecodedText text(bytes);
  const std::vector<std::string_view> views = detail::split_lines(text.view());
  return std::vector<std::string>(views.begin(), views.end());
}

Comparison compare_versions(const VersionContent& old_version, const VersionContent& new_version) {
  Comparison out;
  out.binary = old_version.has_nul() || new_version.has_nul();
  out.truncated = old_version.over_cap() || new_version.over_cap();
  if (out.binary) return out;
  const auto compared = [](const VersionContent& version) {
    return std::string_view(version.head()).substr(0, VersionContent::kCompareCap);
  };
  const DecodedText old_text(compared(old_version));
  const DecodedText new_text(compared(new_version));
  out.rows = detail::align_views(detail::split_lines(old_text.view()),
                                 detail::split_lines(new_text.view()));
  return out;
}

std::expected<FileDiff, GitError> file_diff(const fs::path& worktree, const ChangedFile& file) {
  if (!is_worktree_relative(file.path)) {
    return std::unexpected(
        GitError::other(fmt::format("invalid worktree-relative path: {}", file.path)));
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
