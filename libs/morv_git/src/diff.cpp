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

bool is_ascii(std::string_view bytes) {
  unsigned char any = 0;
  for (const char c : bytes) any |= static_cast<unsigned char>(c);
  return any < 0x80;
}

// The bytes as UTF-8 text; pure ASCII (the common case) is used as it is.
std::string decoded(std::string bytes) {
  if (is_ascii(bytes)) return bytes;
  return morv_core::utf8_lossy(bytes);
}

// The compared part of a version as text, taken over from the version.
SharedText compared_text(VersionContent version) {
  std::string bytes = std::move(version).take_head();
  if (bytes.size() > VersionContent::kCompareCap) bytes.resize(VersionContent::kCompareCap);
  return std::make_shared<const std::string>(decoded(std::move(bytes)));
}

}  // namespace

std::string git_path(const fs::path& path) {
  std::string out;
  for (const std::string_view part : morv_core::path_components(path.native())) {
    if (part == "/" || part == "." || part == "..") continue;
    if (!out.empty()) out += '/';
    out += part;
  }
  return out;
}

std::vector<std::string> text_lines(std::string_view bytes) {
  const std::string text = is_ascii(bytes) ? std::string(bytes) : morv_core::utf8_lossy(bytes);
  const std::vector<std::string_view> views = detail::split_lines(text);
  return std::vector<std::string>(views.begin(), views.end());
}

Comparison compare_versions(VersionContent old_version, VersionContent new_version) {
  Comparison out;
  out.binary = old_version.has_nul() || new_version.has_nul();
  out.truncated = old_version.over_cap() || new_version.over_cap();
  if (out.binary) return out;
  out.old_source = compared_text(std::move(old_version));
  out.new_source = compared_text(std::move(new_version));
  out.rows = detail::align_views(detail::split_lines(*out.old_source),
                                 detail::split_lines(*out.new_source));
  return out;
}

std::expected<FileDiff, GitError> file_diff(const fs::path& worktree, const ChangedFile& file) {
  for (const std::string* path : {&file.path, file.old_path ? &*file.old_path : nullptr}) {
    if (path && !is_worktree_relative(*path)) {
      return std::unexpected(
          GitError::other(fmt::format("invalid worktree-relative path: {}", display_path(*path))));
    }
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

  Comparison comparison = compare_versions(std::move(old_version), std::move(new_version));
  return FileDiff{file,
                  std::move(comparison.rows),
                  comparison.binary,
                  comparison.truncated,
                  std::move(comparison.old_source),
                  std::move(comparison.new_source)};
}

}  // namespace morv_git::diff
