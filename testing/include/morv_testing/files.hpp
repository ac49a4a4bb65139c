// Whole-file reads and writes for setting up a test's files and checking
// what the code under test left in them. Failures are not reported: a file
// that cannot be read reads as missing, and the assertion that follows
// shows the difference.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace morv_testing {

// The file's bytes, none when it cannot be opened or read.
inline std::optional<std::string> try_read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // The file buffer throws when a read fails midway, whatever the stream's
  // exception mask: a /proc file of a process that ended after the open.
  try {
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    return std::nullopt;
  }
}

// The file's bytes, empty when it cannot be opened.
inline std::string read_file(const std::filesystem::path& path) {
  return try_read_file(path).value_or(std::string());
}

// Replaces the file with `bytes`, making its parent directories first.
inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::error_code ignored;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// `write_file`, then executable by everyone (a stand-in program or script).
inline void write_executable(const std::filesystem::path& path, std::string_view bytes) {
  write_file(path, bytes);
  std::error_code ignored;
  std::filesystem::permissions(
      path,
      std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
          std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
          std::filesystem::perms::others_exec,
      ignored);
}

// The lines of `text`, without their newlines; a last line without one
// counts.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace morv_testing
