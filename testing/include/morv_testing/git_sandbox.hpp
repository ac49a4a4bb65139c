// Real git repositories for tests, kept from the user's and the system's git
// configuration: a private global configuration (a fixed author, no
// signing, "main" as the first branch, local clones allowed) and a ceiling
// above the sandbox so no repository around the test is found. The code
// under test runs git as a child of this process, so the sandbox sets the
// variables in this process's environment until it goes; a child given a
// whole environment of its own takes them from `variables()`. Not
// thread-safe, like `ScopedEnv`: make it before the test starts threads.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "morv_core/environment.hpp"
#include "morv_core/process.hpp"
#include "morv_testing/files.hpp"
#include "morv_testing/scoped_env.hpp"

namespace morv_testing {

class GitSandbox {
 public:
  // Relative path and contents of each file of a commit.
  using Files = std::vector<std::pair<std::string, std::string>>;

  // Keeps its configuration in `root`; the repositories go anywhere below.
  explicit GitSandbox(const std::filesystem::path& root) {
    const std::filesystem::path config = root / "gitconfig";
    write_file(config,
               "[user]\n\tname = Morv Test\n\temail = test@example.invalid\n"
               "[init]\n\tdefaultBranch = main\n"
               "[commit]\n\tgpgsign = false\n[tag]\n\tgpgsign = false\n"
               "[protocol \"file\"]\n\tallow = always\n");
    variables_ = {
        {"GIT_CONFIG_NOSYSTEM", "1"},
        {"GIT_CONFIG_GLOBAL", config.string()},
        {"GIT_CEILING_DIRECTORIES", root.parent_path().string()},
    };
    for (const auto& [name, value] : variables_) env_.set(name, value);
    for (const char* name : {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_COMMON_DIR",
                             "GIT_OBJECT_DIRECTORY", "GIT_ALTERNATE_OBJECT_DIRECTORIES"}) {
      env_.unset(name);
    }
    // Found now, so a test that puts a stand-in git on PATH still sets up
    // its repositories with the real one.
    const char* path = std::getenv("PATH");
    auto found = morv_core::find_program("git", path ? path : morv_core::kDefaultSearchPath);
    if (found) {
      git_ = *found;
    } else {
      ADD_FAILURE() << "git is not on PATH";
    }
  }
  GitSandbox(const GitSandbox&) = delete;
  GitSandbox& operator=(const GitSandbox&) = delete;

  const morv_core::EnvOverlay& variables() const { return variables_; }
  // The real git program.
  const std::string& git_program() const { return git_; }

  // Runs git in `dir` for setting up or checking a scenario and returns its
  // standard output; any failure fails the test.
  std::string git(const std::filesystem::path& dir, const std::vector<std::string>& args) const {
    morv_core::ProcessRequest request;
    request.program = git_;
    request.args = args;
    request.env = variables_;
    request.cwd = dir;
    auto out = morv_core::run_captured(morv_core::real_process_runner(), request);
    std::string command = "git";
    for (const std::string& arg : args) command += " " + arg;
    if (!out) {
      ADD_FAILURE() << command << " in " << dir << ": " << out.error().error.message();
      return {};
    }
    EXPECT_TRUE(out->status.success())
        << command << " in " << dir << ": " << out->status.describe() << "\n"
        << out->stderr_bytes;
    return out->stdout_bytes;
  }

  // A new repository at `repo` on `branch`, with one commit of `files`
  // (an empty commit when there are none).
  std::filesystem::path make_repo(const std::filesystem::path& repo,
                                  const Files& files = {{"README", "hello\n"}},
                                  const std::string& branch = "main") const {
    std::filesystem::create_directories(repo);
    git(repo, {"init", "-q", "-b", branch});
    commit(repo, files, "initial");
    return repo;
  }

  // Writes `files` into the work tree and commits everything there.
  void commit(const std::filesystem::path& repo, const Files& files,
              const std::string& message) const {
    for (const auto& [name, contents] : files) write_file(repo / name, contents);
    git(repo, {"add", "-A"});
    if (files.empty()) {
      git(repo, {"commit", "-q", "--allow-empty", "-m", message});
    } else {
      git(repo, {"commit", "-q", "-m", message});
    }
  }

  // A linked worktree of `repo` at `path` on the new branch `branch`.
  std::filesystem::path add_worktree(const std::filesystem::path& repo,
                                     const std::filesystem::path& path,
                                     const std::string& branch) const {
    git(repo, {"worktree", "add", "-q", "-b", branch, path.string()});
    return path;
  }

 private:
  ScopedEnv env_;
  morv_core::EnvOverlay variables_;
  std::string git_ = "git";
};

}  // namespace morv_testing
