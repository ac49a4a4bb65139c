// `Runtime`: the application service through which the desktop program
// reads and changes projects, threads, agent instances and terminal
// sessions. It owns the state store, the worktree cache, the terminal
// session list, the selection and the terminal manager; what it reaches
// outside itself through comes in as `RuntimeDeps`.
//
// Threads: the UI thread calls the cheap reads (`snapshot`, `prefs`,
// `agent_for_thread`, `has_saved_agent_session`, `reap_sessions`) every
// frame; one action worker runs `handle` one command at a time. Every member
// is safe to call from any thread; the store is never lent out, so its lock,
// the first of the runtime's locks, is taken only inside.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "morv_core/agent_kind.hpp"
#include "morv_core/command.hpp"
#include "morv_core/error.hpp"
#include "morv_core/ids.hpp"
#include "morv_core/prefs.hpp"
#include "morv_core/project.hpp"
#include "morv_core/snapshot.hpp"
#include "morv_pty/pty_manager.hpp"
#include "morv_runtime/guarded.hpp"
#include "morv_runtime/runtime_deps.hpp"
#include "morv_store/store.hpp"

namespace morv_runtime {

using morv_core::Error;
using morv_core::Result;

// The store and its one mutex; held by shared ownership so that a Codex
// watcher keeps it alive after the runtime is gone. A store change keeps the
// lock until the state file is saved.
using SharedStore = Guarded<morv_store::Store>;

class RuntimeCore;

// A session that ended by itself with a non-zero status within
// `kFailedStartWindow` of its start: its agent most likely never ran (a
// program not found, a bad argument, a refused login).
struct FailedStart {
  morv_core::ThreadId thread;
  morv_core::AgentKind agent;
  std::int32_t exit_code = 0;
  std::string last_line;  // the last line of its screen that holds text
  bool operator==(const FailedStart&) const = default;
};
inline constexpr std::chrono::seconds kFailedStartWindow{5};

// "{agent} exited with status {code}", then ": " and the last line when
// there is one: what the user is told, and what a Codex launch taken back as
// not started keeps as its last error.
std::string failed_start_message(const FailedStart& failed);

class Runtime {
 public:
  // Takes over an opened store; cannot fail.
  explicit Runtime(morv_store::Store store, RuntimeDeps deps = {});
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Executes one command to the end (worker only): success, or the error
  // with its context chain.
  [[nodiscard]] Result<void> handle(morv_core::Command command);

  // Every project in state-file order with its cached worktrees, threads,
  // their instances and its session records, and the selection.
  morv_core::RuntimeSnapshot snapshot() const;
  // The same, taken into `out`: what it held is replaced, and its buffers are
  // reused (the frame takes one every frame).
  void snapshot_into(morv_core::RuntimeSnapshot& out) const;
  // Grows whenever the records a snapshot copies may have changed (any lock
  // that may write them was taken); thread-safe, takes no lock. A snapshot
  // taken after reading it is at least as new: while it stays, a snapshot
  // would equal that one.
  std::uint64_t records_version() const;
  morv_core::AppPrefs prefs() const;
  // Marks the sessions whose process ended `Exited`; never writes the state
  // file.
  void reap_sessions();
  // The failed starts that reaping found since the last call, in the order
  // found (whichever thread reaped them).
  std::vector<FailedStart> take_failed_starts();
  std::optional<morv_core::AgentKind> agent_for_thread(morv_core::ThreadId thread) const;
  // True when the thread's first instance of that agent was started before
  // and holds a Pi, Codex or Claude conversation reference.
  bool has_saved_agent_session(morv_core::ThreadId thread, const morv_core::AgentKind& agent) const;
  // Whether another program replaced the state file (or a change took in
  // its new contents) since the last `FollowStateFile` command: one `stat`,
  // cheap enough for every frame.
  bool state_file_changed() const;
  // The project of a git project id. Errors: "project not found: {}",
  // "Git worktrees are unavailable for directory project '{}'".
  [[nodiscard]] Result<morv_core::Project> ensure_worktree_project(morv_core::ProjectId id) const;

  const std::shared_ptr<morv_pty::PtyManager>& pty() const;

 private:
  // The library's own steps and its test seam (runtime_testing.hpp) reach
  // the core through this (declared with the core).
  friend RuntimeCore& core_of(Runtime& runtime);

  std::unique_ptr<RuntimeCore> core_;
};

}  // namespace morv_runtime
