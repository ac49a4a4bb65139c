// The harness of the command and start-flow tests: a runtime over a state
// file in a temporary directory, with HOME, the data directory, the
// temporary directory and the agents' own directories all inside it, real
// git repositories made there, and the runtime's events collected.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "morv_core/command.hpp"
#include "morv_core/event.hpp"
#include "morv_runtime/runtime.hpp"
#include "morv_store/store.hpp"
#include "morv_testing/scoped_env.hpp"
#include "runtime_fixture.hpp"

namespace morv_runtime::testing {

using morv_testing::ScopedEnv;

namespace fs = std::filesystem;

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

inline std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// git in `dir`; the test fails when git does.
inline std::string git(const fs::path& dir, const std::string& args) {
  auto out = run("git -C " + quoted(dir) + " " + args);
  EXPECT_TRUE(out.has_value()) << "git " << args << " in " << dir;
  return out.value_or("");
}

// A repository on branch "main" with one commit.
inline void make_repo(const fs::path& dir) {
  fs::create_directories(dir);
  git(dir, "init -q -b main");
  write_file(dir / "README.md", "hello\n");
  git(dir, "add README.md");
  git(dir, "commit -q -m init");
}

template <class E>
std::vector<E> events_of(const std::vector<morv_core::Event>& events) {
  std::vector<E> out;
  for (const auto& event : events) {
    if (const auto* e = std::get_if<E>(&event)) out.push_back(*e);
  }
  return out;
}

class RuntimeHarness : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(home());
    fs::create_directories(tmp_.path() / "tmp");
    env_.set("HOME", home().string());
    env_.set("XDG_DATA_HOME", (tmp_.path() / "data").string());
    env_.unset("XDG_RUNTIME_DIR");
    env_.set("TMPDIR", (tmp_.path() / "tmp").string());
    env_.set("SHELL", "/bin/bash");
    env_.set("CODEX_HOME", (tmp_.path() / "codex").string());
    env_.set("CLAUDE_CONFIG_DIR", (tmp_.path() / "claude").string());
    env_.set("PI_CODING_AGENT_SESSION_DIR", (tmp_.path() / "pi-sessions").string());
    env_.unset("MORV_DRY_RUN_PI");
    env_.unset("MORV_PI_EXTERNAL_TERMINAL");
    env_.set("GIT_CONFIG_NOSYSTEM", "1");
    env_.set("GIT_AUTHOR_NAME", "Morv Test");
    env_.set("GIT_AUTHOR_EMAIL", "test@example.invalid");
    env_.set("GIT_COMMITTER_NAME", "Morv Test");
    env_.set("GIT_COMMITTER_EMAIL", "test@example.invalid");
    open_runtime();
  }

  void TearDown() override { runtime_.reset(); }

  fs::path root() const { return tmp_.path(); }
  fs::path home() const { return tmp_.path() / "home"; }
  fs::path state_path() const { return tmp_.path() / "data" / "morv" / "state.json"; }

  // A runtime over the state file as it is on disk now (the previous runtime,
  // if any, is dropped first, which ends its sessions).
  void open_runtime() {
    runtime_.reset();
    auto store = morv_store::Store::open(state_path());
    ASSERT_TRUE(store.has_value()) << store.error().message();
    runtime_ = std::make_unique<Runtime>(std::move(*store));
    events_.emplace(runtime_->subscribe_events());
  }

  Runtime& rt() { return *runtime_; }

  [[nodiscard]] Result<void> handle(morv_core::Command command) {
    return runtime_->handle(std::move(command));
  }

  void must(morv_core::Command command) {
    auto result = handle(std::move(command));
    ASSERT_TRUE(result.has_value()) << result.error().message();
  }

  // Everything sent since the last call.
  std::vector<morv_core::Event> take_events() { return events_->drain(); }

  std::vector<std::string> notices(const std::vector<morv_core::Event>& events) {
    std::vector<std::string> out;
    for (const auto& n : events_of<morv_core::event::Notice>(events)) out.push_back(n.message);
    return out;
  }

  morv_store::StoreData data() { return rt().store()->lock()->data(); }

  // Adds the directory as a project and returns the stored record (the one
  // the request selected).
  morv_core::Project add_project(const fs::path& dir) {
    auto result = handle(morv_core::command::AddProject{dir});
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().message());
    auto selected = selection().project_id;
    for (const auto& project : data().projects) {
      if (project.id == selected) return project;
    }
    ADD_FAILURE() << "no project selected after adding " << dir;
    return {};
  }

  std::vector<morv_core::AgentThread> threads_of(const morv_core::ProjectId& id) {
    return rt().store()->lock()->threads_for_project(id);
  }

  std::vector<morv_core::ThreadAgentBinding> bindings_of(const morv_core::ThreadId& thread) {
    return rt().store()->lock()->agent_bindings_for_thread(thread);
  }

  std::vector<morv_core::TermSession> sessions() { return *rt().sessions().lock(); }

  std::vector<morv_core::TermSession> running_sessions() {
    std::vector<morv_core::TermSession> out;
    for (const auto& s : sessions()) {
      if (s.status.is<morv_core::SessionStatus::Running>()) out.push_back(s);
    }
    return out;
  }

  morv_core::Selection selection() { return *rt().selection().lock(); }

  ScopedEnv env_;

 private:
  TempDir tmp_;
  std::unique_ptr<Runtime> runtime_;
  std::optional<EventReceiver> events_;
};

}  // namespace morv_runtime::testing
