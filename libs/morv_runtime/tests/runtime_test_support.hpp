// Small helpers of the runtime tests: files and executable stand-in
// scripts, bounded polling, file stamps, and git and shell runs.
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

namespace morv_runtime::testing {

inline void write_file(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_script(const std::filesystem::path& path, const std::string& body) {
  write_file(path, body);
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// Polls `done` every 10 ms for up to 10 s.
inline bool eventually(const std::function<bool()>& done) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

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

// A repository on branch "main" with one commit.
inline void make_repo(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  git(dir, "init -q -b main");
  write_file(dir / "README.md", "hello\n");
  git(dir, "add README.md");
  git(dir, "commit -q -m init");
}

// A repository with one empty commit on "main" at `dir`.
inline void make_empty_repo(const std::filesystem::path& dir) {
  sh("git init -q -b main '" + dir.string() + "' && git -C '" + dir.string() +
     "' commit -q --allow-empty -m init");
}

}  // namespace morv_runtime::testing
