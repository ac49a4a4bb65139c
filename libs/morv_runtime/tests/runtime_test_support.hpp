// Small helpers of the runtime tests: the shared file and polling helpers,
// file stamps, and shell runs.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "morv_testing/eventually.hpp"
#include "morv_testing/files.hpp"

namespace morv_runtime::testing {

using morv_testing::eventually;
using morv_testing::read_file;
using morv_testing::write_executable;
using morv_testing::write_file;

// Inode and modification time of a file, to tell whether it was rewritten
// (a durable save always renames a new file into place).
struct FileStamp {
  ino_t inode = 0;
  std::int64_t mtime_ns = 0;
  bool exists = false;
  bool operator==(const FileStamp&) const = default;
};

inline FileStamp stamp(const std::filesystem::path& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return {};
  return {info.st_ino, info.st_mtim.tv_sec * 1'000'000'000LL + info.st_mtim.tv_nsec, true};
}

// Runs a command through /bin/sh; fails the test when it does not exit 0.
inline void sh(const std::string& command) {
  int rc = std::system(command.c_str());
  ASSERT_EQ(rc, 0) << command;
}

// Runs a shell command line; returns its standard output, or none when it
// exits with a failure.
inline std::optional<std::string> run(const std::string& command_line) {
  FILE* pipe = popen((command_line + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  int status = pclose(pipe);
  if (status != 0) return std::nullopt;
  return out;
}

inline std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// git in `dir`; the test fails when git does.
inline std::string git(const std::filesystem::path& dir, const std::string& args) {
  auto out = run("git -C " + quoted(dir) + " " + args);
  EXPECT_TRUE(out.has_value()) << "git " << args << " in " << dir;
  return out.value_or("");
}

}  // namespace morv_runtime::testing
