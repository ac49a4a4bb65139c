// Path comparison shared by every library and program. Paths are compared
// component by component, never as strings: repeated separators, inner "."
// components and a trailing separator make no difference, letter case and
// ".." do. Two paths are equal in one of two senses, each with its own
// name: `lexically_equal_paths`, as written, and `paths_equal`, where they
// lead on disk. `std::filesystem::path::compare` differs from this rule, so
// don't use it for matching paths.
#pragma once

#include <compare>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morv_core {

// The components of a path, as in: "/a//b/./c/" -> {"/", "a", "b", "c"};
// "./a" -> {".", "a"}; "" -> {}. A leading "/" is its own component; a
// leading "." is kept, inner ones are dropped; ".." is kept everywhere.
std::vector<std::string_view> path_components(std::string_view path);

// Lexicographic order of the component lists, each component by its bytes;
// a list that is a prefix of the other comes first.
std::strong_ordering compare_paths(std::string_view a, std::string_view b);

// Equality as written: nothing is resolved on disk, so a link and what it
// points to differ.
inline bool lexically_equal_paths(const std::filesystem::path& a, const std::filesystem::path& b) {
  return compare_paths(a.native(), b.native()) == std::strong_ordering::equal;
}

// The operating system's canonical form (links, "." and ".." resolved);
// none when the path does not exist or cannot be resolved.
std::optional<std::filesystem::path> canonical_path(const std::filesystem::path& path);

// The canonical form of as much of `path` as exists, the rest appended
// lexically; `path` itself when even that fails. Taken while a directory
// exists, it still equals the directory's canonical path once it is gone.
std::filesystem::path weakly_canonical_path(const std::filesystem::path& path);

// Equality on disk: both canonical forms compared component by component
// when both can be canonicalised, else the unchanged paths (as
// `lexically_equal_paths`). Never fails.
bool paths_equal(const std::filesystem::path& a, const std::filesystem::path& b);

// Whether `path` names a directory, symbolic links followed.
bool names_directory(const std::filesystem::path& path);

// Whether nothing at all is at `path`, not even a dangling symbolic link;
// false when that cannot be told.
bool nothing_at(const std::filesystem::path& path);

// A path as it appears in messages, git arguments and the agents'
// environment: UTF-8 with U+FFFD for invalid bytes.
std::string path_text(const std::filesystem::path& path);

}  // namespace morv_core
