// A depth-first walk over a directory tree that follows links and enters
// every directory at most once (by device and inode), so a link cycle ends
// instead of recursing without end. Unreadable directories are skipped.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace morv_core {

// Called for every entry below the root that is not a directory (links
// followed; a dangling link counts as a file) with its path and name.
// Returning true stops the walk.
using FileVisitor = std::function<bool(const std::filesystem::path& path, std::string_view name)>;

// True when a visit stopped the walk.
bool walk_files(const std::filesystem::path& root, const FileVisitor& visit);

}  // namespace morv_core
