// Shared helpers of the runtime tests: temporary directories, executable
// stand-in scripts, bounded polling, and a runtime over a store in a
// temporary directory.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <system_error>
#include <thread>

#include "morv_testing/temp_dir.hpp"

namespace morv_runtime::testing {

using morv_testing::TempDir;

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

}  // namespace morv_runtime::testing

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "morv_core/durable_write.hpp"
#include "morv_runtime/runtime.hpp"
#include "morv_store/store.hpp"

namespace morv_runtime::testing {

// The real file operations, with a switch that makes every rename fail, so
// that a save can be made to fail on demand.
class SwitchableFileOps : public morv_core::DurableFileOps {
 public:
  std::atomic<bool> fail_saves{false};

  int open_exclusive(const std::filesystem::path& path, mode_t mode, int& fd) override {
    return real().open_exclusive(path, mode, fd);
  }
  int write_all(int fd, std::string_view bytes) override { return real().write_all(fd, bytes); }
  int sync_file(int fd) override { return real().sync_file(fd); }
  int close_file(int fd) override { return real().close_file(fd); }
  int rename_over(const std::filesystem::path& from, const std::filesystem::path& to) override {
    if (fail_saves) return EIO;
    return real().rename_over(from, to);
  }
  int sync_directory(const std::filesystem::path& dir) override {
    return real().sync_directory(dir);
  }
  void remove_file(const std::filesystem::path& path) override { real().remove_file(path); }

 private:
  static morv_core::DurableFileOps& real() { return morv_core::real_file_ops(); }
};

// Runs a command through /bin/sh; fails the test when it does not exit 0.
inline void sh(const std::string& command) {
  int rc = std::system(command.c_str());
  ASSERT_EQ(rc, 0) << command;
}

// A runtime over a state file in a temporary directory, with git isolated
// from the user's configuration.
class RuntimeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir_ / "home");
    testing::write_file(dir_ / "gitconfig", "");
    setenv("HOME", (dir_ / "home").c_str(), 1);
    setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    setenv("GIT_CONFIG_GLOBAL", (dir_ / "gitconfig").c_str(), 1);
    setenv("GIT_AUTHOR_NAME", "Morv Test", 1);
    setenv("GIT_AUTHOR_EMAIL", "test@example.invalid", 1);
    setenv("GIT_COMMITTER_NAME", "Morv Test", 1);
    setenv("GIT_COMMITTER_EMAIL", "test@example.invalid", 1);
    auto store = morv_store::Store::open(state_path(), ops_);
    ASSERT_TRUE(store) << store.error().message();
    runtime_ = std::make_unique<Runtime>(std::move(*store));
    events_.emplace(runtime_->subscribe_events());
  }

  std::filesystem::path state_path() const { return dir_ / "data" / "state.json"; }
  FileStamp state_stamp() const { return stamp(state_path()); }

  // A repository with one commit on "main" at dir/<name>.
  std::filesystem::path make_repo(const std::string& name) {
    auto repo = dir_ / name;
    sh("git init -q -b main '" + repo.string() + "' && git -C '" + repo.string() +
       "' commit -q --allow-empty -m init");
    return repo;
  }

  morv_core::ProjectId add_project(const std::filesystem::path& path, morv_core::ProjectKind kind,
                                   const std::string& name) {
    auto project = morv_core::Project::make(name, path);
    project.kind = kind;
    auto added = runtime_->store()->lock()->add_project(project);
    EXPECT_TRUE(added);
    return added->id;
  }

  morv_core::AgentThread add_directory_thread(morv_core::ProjectId project,
                                              const std::filesystem::path& path) {
    auto thread = runtime_->store()->lock()->create_directory_thread(project, path);
    EXPECT_TRUE(thread);
    return *thread;
  }

  // An open, started instance of `agent` in the thread (the store's part of
  // a launch).
  morv_core::ThreadAgentBinding launch_instance(morv_core::ThreadId thread,
                                                morv_core::AgentKind agent) {
    auto prepared = runtime_->store()->lock()->prepare_agent_launch(thread, agent, false);
    EXPECT_TRUE(prepared);
    return prepared->instance;
  }

  std::vector<morv_core::Event> take_events() { return events_->drain(); }

  template <class T>
  static std::vector<T> events_of(const std::vector<morv_core::Event>& events) {
    std::vector<T> out;
    for (const auto& event : events) {
      if (const auto* value = std::get_if<T>(&event)) out.push_back(*value);
    }
    return out;
  }

  std::vector<morv_core::TermSession> session_list() const { return *runtime_->sessions().lock(); }
  morv_core::Selection selection() const { return *runtime_->selection().lock(); }

  TempDir dir_;
  SwitchableFileOps ops_;
  std::unique_ptr<Runtime> runtime_;
  std::optional<EventReceiver> events_;
};

}  // namespace morv_runtime::testing
