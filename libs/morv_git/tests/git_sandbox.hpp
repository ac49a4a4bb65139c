// Test support: readable records, and a fixture with a temporary directory,
// a private HOME and git repositories isolated from the user's
// configuration. The runner inherits the test process's environment, so the
// fixture sets it for the duration of one test; ctest runs every test in its
// own process.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <morv_core/worktree_view.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morv_git/align.hpp"
#include "morv_git/exec.hpp"
#include "morv_git/status.hpp"
#include "morv_testing/files.hpp"
#include "morv_testing/git_sandbox.hpp"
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

using morv_testing::read_file;
using morv_testing::write_file;

// A private HOME and the shared git sandbox in a temporary directory, so
// neither the user's nor the system's git settings reach the tests.
class GitSandbox : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = tmp_.path() / "home";
    fs::create_directories(home_);
    env_.set("HOME", home_.string());
  }

  const fs::path& root() const { return tmp_.path(); }

  // Runs git for setting up a scenario; any failure fails the test.
  std::string run(const fs::path& dir, const std::vector<std::string>& args) {
    return sandbox_.git(dir, args);
  }

  // A repository on branch main with one commit of `files`.
  fs::path make_repo(const std::string& name,
                     const morv_testing::GitSandbox::Files& files = {{"README", "hello\n"}}) {
    return sandbox_.make_repo(root() / name, files);
  }

  // A directory holding an executable stand-in `git` with `body` after the
  // shell line; PATH is set to it first (with the system tools behind).
  fs::path use_fake_git(std::string_view body, bool keep_system_path = true) {
    const fs::path bin = root() / "fake-bin";
    morv_testing::write_executable(bin / "git", "#!/bin/sh\n" + std::string(body) + "\n");
    env_.set("PATH", keep_system_path ? bin.string() + ":/usr/bin:/bin" : bin.string());
    return bin;
  }

  TempDir tmp_;
  morv_testing::GitSandbox sandbox_{tmp_.path()};
  fs::path home_;
  ScopedEnv env_;
};

}  // namespace morv_git::testing
