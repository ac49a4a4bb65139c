// The one harness of the runtime's tests: a runtime over a state file in a
// temporary directory, built on injected dependencies. The runtime reads its
// own variables (the start switches, the agents' session directories, the
// activity directory's parent) from a table the test changes at will; the
// children it starts (git, the agents in their terminals) inherit the
// process environment, which points HOME and git's configuration into the
// temporary directory for the length of the test. Real git repositories are
// made there, the runtime's events are collected, and saves can be made to
// fail on demand.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "morv_core/command.hpp"
#include "morv_core/durable_write.hpp"
#include "morv_core/event.hpp"
#include "morv_store/store.hpp"
#include "morv_testing/faulty_file_ops.hpp"
#include "morv_testing/git_sandbox.hpp"
#include "morv_testing/scoped_env.hpp"
#include "morv_testing/temp_dir.hpp"
#include "runtime_core.hpp"
#include "runtime_test_support.hpp"

namespace morv_runtime::testing {

namespace fs = std::filesystem;
using morv_testing::ScopedEnv;
using morv_testing::TempDir;

// The runtime's environment: a table shared with the lookup handed to the
// runtime, so that a change shows at the next read. Thread-safe.
class EnvTable {
 public:
  void set(const std::string& name, const std::string& value) {
    std::lock_guard lock(state_->mutex);
    state_->values[name] = value;
  }
  void unset(const std::string& name) {
    std::lock_guard lock(state_->mutex);
    state_->values.erase(name);
  }
  morv_core::EnvLookup lookup() const {
    return [state = state_](std::string_view name) -> std::optional<std::string> {
      std::lock_guard lock(state->mutex);
      auto it = state->values.find(name);
      if (it == state->values.end()) return std::nullopt;
      return it->second;
    };
  }

 private:
  struct State {
    std::mutex mutex;
    std::map<std::string, std::string, std::less<>> values;  // guarded by mutex
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

template <class E>
std::vector<E> events_of(const std::vector<morv_core::Event>& events) {
  std::vector<E> out;
  for (const auto& event : events) {
    if (const auto* e = std::get_if<E>(&event)) out.push_back(*e);
  }
  return out;
}

class RuntimeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(home());
    fs::create_directories(root() / "tmp");
    git_.emplace(root());
    // What the children see.
    process_env_.set("SHELL", "/bin/bash");
    process_env_.set("XDG_DATA_HOME", (root() / "data").string());
    process_env_.unset("XDG_RUNTIME_DIR");
    // What the runtime itself reads, and the agents too.
    for (const auto& [name, value] :
         std::map<std::string, fs::path>{{"HOME", home()},
                                         {"TMPDIR", root() / "tmp"},
                                         {"CODEX_HOME", root() / "codex"},
                                         {"CLAUDE_CONFIG_DIR", root() / "claude"},
                                         {"PI_CODING_AGENT_SESSION_DIR", root() / "pi-sessions"}}) {
      env_.set(name, value.string());
      process_env_.set(name, value.string());
    }
    open_runtime();
  }

  void TearDown() override {
    events_.reset();
    runtime_.reset();
  }

  fs::path root() const { return dir_.path(); }
  fs::path home() const { return root() / "home"; }
  fs::path state_path() const { return root() / "data" / "morv" / "state.json"; }
  FileStamp state_stamp() const { return stamp(state_path()); }

  // The dependencies of the next `open_runtime`.
  RuntimeDeps deps() {
    RuntimeDeps deps;
    deps.processes = processes_;
    deps.env = env_.lookup();
    deps.hooks = HookHost{env_.lookup(), hook_executable_};
    deps.after_spawn = [this](const morv_core::SessionId& id) {
      if (after_spawn_) after_spawn_(id);
    };
    return deps;
  }

  // A runtime over the state file as it is on disk now (the previous runtime,
  // if any, is dropped first, which ends its sessions).
  void open_runtime() {
    events_.reset();
    runtime_.reset();
    auto store = morv_store::Store::open(state_path(), {.file_ops = &ops_});
    ASSERT_TRUE(store.has_value()) << store.error().message();
    runtime_ = std::make_unique<RuntimeCore>(std::move(*store), deps());
    events_.emplace(runtime_->subscribe_events());
  }

  RuntimeCore& rt() { return *runtime_; }
  SharedStore& store() { return *runtime_->store(); }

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

  morv_store::StoreData data() { return store().lock()->data(); }

  // Adds the directory as a project through the request and returns the
  // stored record (the one the request selected).
  morv_core::Project add_project(const fs::path& dir) {
    auto result = handle(morv_core::command::AddProject{dir});
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().message());
    if (const auto selected = selection().project_id) {
      if (const auto* project = store().lock()->project(*selected)) return *project;
    }
    ADD_FAILURE() << "no project selected after adding " << dir;
    return {};
  }

  // A repository on branch "main" with one commit of a README.
  void make_repo(const fs::path& dir) { git_->make_repo(dir, {{"README.md", "hello\n"}}); }

  // A repository with one empty commit on "main" at root()/name.
  fs::path empty_repo(const std::string& name) { return git_->make_repo(root() / name, {}); }

  // A directory project at root()/name with its one thread, written into the
  // store directly.
  morv_core::AgentThread directory_thread(const std::string& name) {
    fs::create_directories(root() / name);
    return add_directory_thread(add_project(root() / name, morv_core::ProjectKind::Directory, name),
                                root() / name);
  }

  // A project written into the store directly, without git or a request.
  morv_core::ProjectId add_project(const fs::path& path, morv_core::ProjectKind kind,
                                   const std::string& name) {
    auto project = morv_core::Project::make(name, path);
    project.kind = kind;
    auto added = store().lock()->add_project(project);
    EXPECT_TRUE(added);
    return added->id;
  }

  morv_core::AgentThread add_directory_thread(morv_core::ProjectId project, const fs::path& path) {
    auto thread = store().lock()->create_directory_thread(project, path);
    EXPECT_TRUE(thread);
    return *thread;
  }

  // A new, never started instance of `agent` in the thread.
  morv_core::ThreadAgentBinding add_instance(const morv_core::ThreadId& thread,
                                             const morv_core::AgentKind& agent) {
    auto made = store().lock()->create_agent_instance(thread, agent);
    EXPECT_TRUE(made);
    return *made;
  }

  // An open, started instance of `agent` in the thread (the store's part of
  // a launch).
  morv_core::ThreadAgentBinding launch_instance(morv_core::ThreadId thread,
                                                morv_core::AgentKind agent) {
    auto prepared = store().lock()->prepare_agent_launch(thread, agent, false);
    EXPECT_TRUE(prepared);
    return prepared->instance;
  }

  // The stored instance as it is now, copied under the store lock (a Codex
  // watcher may be writing it).
  morv_core::ThreadAgentBinding instance(const morv_core::AgentInstanceId& id) {
    auto locked = store().lock();
    if (const auto* found = locked->instance(id)) return *found;
    ADD_FAILURE() << "no instance " << id.to_string();
    return {};
  }

  fs::path turn_file(const morv_core::ThreadAgentBinding& b) {
    return store().lock()->instance_turn_event_path(b.id, b.generation);
  }
  fs::path provider_file(const morv_core::ThreadAgentBinding& b) {
    return store().lock()->instance_provider_event_path(b.id, b.generation);
  }

  std::vector<morv_core::AgentThread> threads_of(const morv_core::ProjectId& id) {
    return store().lock()->threads_for_project(id);
  }

  std::vector<morv_core::ThreadAgentBinding> bindings_of(const morv_core::ThreadId& thread) {
    return store().lock()->agent_bindings_for_thread(thread);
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

  TempDir dir_;
  // Saves fail on demand.
  morv_testing::FaultyFileOps ops_;
  // The runtime's own environment.
  EnvTable env_;
  // The environment every child inherits; git's configuration is the
  // sandbox's.
  ScopedEnv process_env_;
  std::optional<morv_testing::GitSandbox> git_;
  const morv_core::ProcessRunner* processes_ = &morv_core::real_process_runner();
  // None: the hooks call back the test binary itself.
  std::optional<fs::path> hook_executable_;
  // Stands in for the UI thread's reaping right after an agent's spawn.
  std::function<void(const morv_core::SessionId&)> after_spawn_;

  std::unique_ptr<RuntimeCore> runtime_;
  std::optional<EventReceiver> events_;
};

}  // namespace morv_runtime::testing
