// Test support: temporary directories, scoped environment changes and git
// repositories isolated from the user's configuration. The runner inherits
// the test process's environment, so the sandbox sets it for the duration of
// one test; ctest runs every test in its own process.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <morv_core/worktree_view.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morv_git/align.hpp"
#include "morv_git/exec.hpp"
#include "morv_git/status.hpp"
#include "morv_testing/scoped_env.hpp"
#include "morv_testing/temp_dir.hpp"

namespace morv_git {

using morv_testing::ScopedEnv;
using morv_testing::TempDir;

// Readable gtest output for the records under test.
inline void PrintTo(const ChangedFile& f, std::ostream* os) {
  *os << "{" << f.path << " <- " << f.old_path.value_or("-") << " '"
      << static_cast<char>(f.index_status) << static_cast<char>(f.worktree_status) << "' kind "
      << static_cast<int>(f.kind) << "}";
}

inline void PrintTo(const DiffRow& r, std::ostream* os) {
  static const char* kinds[] = {"context", "added", "removed", "changed"};
  *os << "{" << kinds[static_cast<int>(r.kind)] << " "
      << (r.old_line_no ? std::to_string(*r.old_line_no) : "-") << ":" << r.old_text.value_or("-")
      << " | " << (r.new_line_no ? std::to_string(*r.new_line_no) : "-") << ":"
      << r.new_text.value_or("-") << "}";
}

}  // namespace morv_git

namespace morv_core {

inline void PrintTo(const WorktreeView& v, std::ostream* os) {
  *os << "{" << v.path << " branch " << v.branch.value_or("-") << (v.is_main ? " main" : "")
      << (v.dirty ? " dirty" : "") << (v.locked ? " locked" : "") << (v.bare ? " bare" : "") << "}";
}

}  // namespace morv_core

namespace morv_git::testing {

namespace fs = std::filesystem;

inline void write_file(const fs::path& path, std::string_view content) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A private HOME and global configuration, so neither the user's nor the
// system's git settings reach the tests.
class GitSandbox : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = tmp_.path() / "home";
    fs::create_directories(home_);
    write_file(home_ / ".gitconfig-empty", "");
    env_.set("HOME", home_.string());
    env_.set("GIT_CONFIG_NOSYSTEM", "1");
    env_.set("GIT_CONFIG_GLOBAL", (home_ / ".gitconfig-empty").string());
    for (const char* name : {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_COMMON_DIR",
                             "GIT_OBJECT_DIRECTORY", "GIT_CEILING_DIRECTORIES"}) {
      env_.unset(name);
    }
    // Keep repositories outside any repository the tests may run in.
    env_.set("GIT_CEILING_DIRECTORIES", tmp_.path().string());
  }

  const fs::path& root() const { return tmp_.path(); }

  // Runs git for setting up a scenario; any failure fails the test.
  std::string run(const fs::path& dir, std::initializer_list<std::string_view> args) {
    auto out = exec::git(dir, args);
    EXPECT_TRUE(out.has_value()) << out.error().message();
    return out.value_or("");
  }

  // A repository on branch main with one commit of `files`.
  fs::path make_repo(const std::string& name,
                     std::initializer_list<std::pair<std::string, std::string>> files = {
                         {"README", "hello\n"}}) {
    const fs::path repo = root() / name;
    fs::create_directories(repo);
    run(repo, {"init", "-q", "-b", "main"});
    run(repo, {"config", "user.name", "Morv Test"});
    run(repo, {"config", "user.email", "test@example.invalid"});
    run(repo, {"config", "commit.gpgsign", "false"});
    for (const auto& [file, content] : files) write_file(repo / file, content);
    run(repo, {"add", "-A"});
    run(repo, {"commit", "-q", "-m", "initial"});
    return repo;
  }

  // A directory holding an executable stand-in `git` with `body` after the
  // shell line; PATH is set to it first (with the system tools behind).
  fs::path use_fake_git(std::string_view body, bool keep_system_path = true) {
    const fs::path bin = root() / "fake-bin";
    fs::create_directories(bin);
    write_file(bin / "git", "#!/bin/sh\n" + std::string(body) + "\n");
    ::chmod((bin / "git").c_str(), 0755);
    env_.set("PATH", keep_system_path ? bin.string() + ":/usr/bin:/bin" : bin.string());
    return bin;
  }

  TempDir tmp_;
  fs::path home_;
  ScopedEnv env_;
};

}  // namespace morv_git::testing
