// The file diff engine: the committed (HEAD) and working-tree versions of
// one changed file, compared line by line into side-by-side rows. Each
// version streams through a bounded buffer (only its first 2 MiB are
// compared), so files of any size cost bounded memory. `file_diff` and
// `read_worktree_entry` block on git and the file system (use a worker
// thread); the rest is pure. Nothing keeps state; calls may run concurrently.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "morv_git/align.hpp"
#include "morv_git/error.hpp"
#include "morv_git/status.hpp"
#include "morv_git/version_content.hpp"

namespace morv_git {

// The compared text of one version, shared by every copy of a result so
// that the rows' borrowed texts stay valid wherever the result goes.
using SharedText = std::shared_ptr<const std::string>;

struct FileDiff {
  ChangedFile file;           // as passed in
  std::vector<DiffRow> rows;  // empty when binary; texts point into the two sources
  bool binary = false;        // either version holds a NUL byte anywhere
  bool truncated = false;     // either version is longer than 2 MiB; only that much was compared
  SharedText old_source, new_source;

  // Equal results show the same rows; where their texts live does not matter.
  bool operator==(const FileDiff& other) const {
    return file == other.file && rows == other.rows && binary == other.binary &&
           truncated == other.truncated;
  }
};

namespace diff {

// Compares HEAD's version of the file (of `old_path` for a rename or copy)
// with the working-tree entry at `path`. Errors: Other "invalid
// worktree-relative path: {}" for a path that is empty, absolute or has a
// ".." component (nothing is read then); the working-tree read's error. A
// failure to get HEAD's version only makes the old side empty.
[[nodiscard]] std::expected<FileDiff, GitError> file_diff(const std::filesystem::path& worktree,
                                                          const ChangedFile& file);

// The working-tree version of one entry, not following a symbolic link: a
// link gives its target path, a directory (or submodule) the text
// "(directory or git submodule)", a regular file its content. Anything else
// (a FIFO, a device, a socket) fails at once, naming the path, so a reader
// never blocks. Errors are Io.
[[nodiscard]] std::expected<VersionContent, GitError> read_worktree_entry(
    const std::filesystem::path& path);

// The rows, binary and truncated flags of two versions. The versions are
// taken over, so their text can back the rows without a copy.
struct Comparison {
  std::vector<DiffRow> rows;
  bool binary = false;
  bool truncated = false;
  SharedText old_source, new_source;
};
Comparison compare_versions(VersionContent old_version, VersionContent new_version);

// The path's ordinary components joined with "/" (root, "." and ".."
// left out), byte for byte: git must be given the name the file has, not a
// decoded one.
std::string git_path(const std::filesystem::path& path);

// UTF-8 text (U+FFFD for invalid bytes) split at line feeds; a carriage
// return before a line feed goes with it; no empty line after a final line
// feed.
std::vector<std::string> text_lines(std::string_view bytes);

}  // namespace diff
}  // namespace morv_git
