// `RuntimeCore`: everything behind the public `Runtime`: the state it owns
// (the state store, shared with the Codex session watchers, the worktree
// cache, the terminal session list, the selection, the event channel and
// the terminal manager), its injected dependencies, and the steps the
// commands and the start flow are built from.
//
// Threads: the UI thread calls the cheap reads (`snapshot`, `prefs`,
// `agent_for_thread`, `has_saved_agent_session`, `reap_sessions`) every
// frame; one action worker runs the mutating operations one at a time; the
// Codex watchers take the store only. Every member is safe to call from any
// of them.
//
// Locks, always taken in this order and never the other way round: store,
// worktree cache, session list, selection. No runtime lock is held across a
// blocking call (git, a process start, a kill, a call into the
// `PtyManager`); the event channel takes no runtime lock. The operations are
// implemented one concern per file: runtime.cpp (construction, look-ups),
// snapshot.cpp, selection.cpp, refresh.cpp, stop_reap.cpp,
// external_terminal.cpp; command execution and the start flow live in the
// files named handle*, commands_*, start_flow*, bootstrap*, and the agent
// feedback in lifecycle_hooks*, agent_events*, codex_*.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "broadcast.hpp"
#include "morv_core/agent_kind.hpp"
#include "morv_core/command.hpp"
#include "morv_core/error.hpp"
#include "morv_core/event.hpp"
#include "morv_core/ids.hpp"
#include "morv_core/prefs.hpp"
#include "morv_core/project.hpp"
#include "morv_core/snapshot.hpp"
#include "morv_core/term_session.hpp"
#include "morv_core/worktree_view.hpp"
#include "morv_git/worktree.hpp"
#include "morv_pty/pty_manager.hpp"
#include "morv_runtime/guarded.hpp"
#include "morv_runtime/runtime.hpp"
#include "morv_runtime/runtime_deps.hpp"
#include "morv_store/store.hpp"

namespace morv_runtime {

using WorktreeCache =
    std::unordered_map<morv_core::ProjectId, std::vector<morv_core::WorktreeView>>;

using EventSender = BroadcastSender<morv_core::Event>;
using EventReceiver = BroadcastReceiver<morv_core::Event>;
inline constexpr std::size_t kEventCapacity = 256;

// How an agent start goes on once the agent is chosen.
struct StartOptions {
  // A new conversation: the saved one is neither resumed nor guarded.
  bool fresh = false;
  // Selects the thread (and its new live session) afterwards.
  bool select = true;
};

class FailedCodexStarts;

class RuntimeCore {
 public:
  // Takes over an opened store. Starts with no cached worktrees, no
  // sessions, an empty selection and the dependencies' terminal manager (a
  // new one with the default theme when they name none).
  RuntimeCore(morv_store::Store store, RuntimeDeps deps);
  RuntimeCore(const RuntimeCore&) = delete;
  RuntimeCore& operator=(const RuntimeCore&) = delete;

  // ---- Cheap reads (UI thread): no process, no file; they may wait while
  // the worker holds the store lock to save.

  // Every project in state-file order with its cached worktrees, threads,
  // their instances and its session records, and the selection.
  morv_core::RuntimeSnapshot snapshot() const;
  // The same, taken into `out`: what it held is replaced, and its buffers are
  // reused (the frame takes one every frame).
  void snapshot_into(morv_core::RuntimeSnapshot& out) const;
  // The writes counted on the four locks a snapshot reads under.
  std::uint64_t records_version() const;
  morv_core::AppPrefs prefs() const;
  std::optional<morv_core::AgentKind> agent_for_thread(morv_core::ThreadId thread) const;
  // True when the thread's first instance of that agent was started before
  // and holds a Pi, Codex or Claude conversation reference.
  bool has_saved_agent_session(morv_core::ThreadId thread, const morv_core::AgentKind& agent) const;

  // ---- Look-ups. Errors: "thread not found: {}", "project not found: {}",
  // "Git worktrees are unavailable for directory project '{}'".
  [[nodiscard]] Result<morv_core::AgentThread> thread(morv_core::ThreadId id) const;
  Result<morv_core::Project> project(morv_core::ProjectId id) const;
  [[nodiscard]] Result<morv_core::Project> ensure_worktree_project(morv_core::ProjectId id) const;
  // The branch names of a git project's repository; runs git with no lock.
  [[nodiscard]] Result<std::vector<std::string>> list_branches(morv_core::ProjectId id) const;

  // ---- Selection.
  // Persists the thread as the last selected one (unless it already is),
  // then sets the in-memory selection. An unknown id is saved and then fails.
  [[nodiscard]] Result<void> select_thread(morv_core::ThreadId thread);
  // Sets all four selection fields; the session is the thread's first
  // running one. Writes no file.
  [[nodiscard]] Result<void> select_thread_memory(morv_core::ThreadId thread);

  // ---- Refresh (runs git; worker only).
  // Sends `ProjectsChanged` on success.
  [[nodiscard]] Result<void> refresh_project(morv_core::ProjectId id);
  // Lists the worktrees, replaces the cache entry, reconciles; sends nothing.
  [[nodiscard]] Result<void> refresh_project_inner(const morv_core::Project& project);
  // One thread per worktree (git) or a first thread (directory), holding the
  // store lock throughout; writes nothing when every thread exists.
  [[nodiscard]] Result<void> reconcile_project_threads(
      morv_core::ProjectId id, morv_core::ProjectKind kind, const std::filesystem::path& main_path,
      const std::vector<morv_core::WorktreeView>& worktrees);

  // Refreshes each project in turn; a failure is logged under `what` and
  // the rest go on. Returns the first failure of a project whose directory
  // exists: one whose directory the user deleted is only logged.
  [[nodiscard]] Result<void> refresh_projects(const std::vector<morv_core::Project>& projects,
                                              std::string_view what);

  // ---- Following other programs' saves.
  // Whether the store took in a file since the last `follow_state_file`, or
  // the state file was replaced since the store last read it: one `stat`
  // under the store lock (UI thread).
  bool state_file_changed() const;
  // Re-reads a replaced state file, drops the cache entries of projects no
  // longer stored and refreshes every project whose cached worktrees do not
  // match its threads (new projects, worktrees made or removed elsewhere),
  // stops the agents of threads removed elsewhere, then sends
  // `ProjectsChanged`. Returns a failed refresh as `refresh_projects` does
  // (worker only).
  [[nodiscard]] Result<void> follow_state_file();
  // Stops the running agents of threads not in `kept`, and clears a
  // selection of such a thread (down to its project when that is in
  // `projects`, else wholly).
  void drop_removed_threads(const std::vector<morv_core::ThreadId>& kept,
                            const std::vector<morv_core::ProjectId>& projects);

  // ---- Stopping and reaping.
  // Marks the sessions whose process ended `Exited`; never writes the state
  // file. Costs one `PtyManager` call when nothing ended.
  void reap_sessions();
  std::vector<FailedStart> take_failed_starts();
  // The Codex launches among them, for their identity watchers and the next
  // start to take back (shared with the watchers).
  const std::shared_ptr<FailedCodexStarts>& failed_codex_starts() const {
    return failed_codex_starts_;
  }
  // `close`: the instance is also marked closed in the store (not restored
  // at the next start); false for a restart.
  [[nodiscard]] Result<void> stop_agent_instance(morv_core::AgentInstanceId instance, bool close);
  Result<void> stop_agent_process_for_thread(morv_core::ThreadId thread, bool close);

  // ---- Command execution and the agent start flow (handle*, commands_*,
  // start_flow*, bootstrap*).
  [[nodiscard]] Result<void> handle(morv_core::Command command);

  // The asynchronous command bodies and the agent start flow, as plain
  // blocking calls (the desktop program's worker runs them off the UI
  // thread). Each is a sequence of steps: the first failing step ends it
  // with its error, and what the steps before it did stays done.
  [[nodiscard]] Result<void> add_project(const std::filesystem::path& path);
  Result<void> create_worktree(morv_core::ProjectId project, const std::string& name,
                               const std::optional<std::string>& base, bool start_pi);
  // The new worktree's thread, made by a refresh of the project.
  [[nodiscard]] Result<morv_core::ThreadId> record_new_worktree_thread(
      morv_core::ProjectId project, const std::filesystem::path& directory);
  // Takes back a worktree whose thread could not be recorded: the worktree,
  // its branch and its cache entry go; a failure to do so is logged.
  void discard_new_worktree(morv_core::ProjectId project, const morv_git::NewWorktree& request);
  // Refreshes every project, reads back agent events, restores the open
  // instances of the last selected thread and the working ones (without
  // touching the selection), then selects the last selected thread in
  // memory. Problems are logged or sent as notices and the rest goes on;
  // then the first failed refresh of a project whose directory exists is
  // returned.
  [[nodiscard]] Result<void> bootstrap();
  // Starts or resumes the agent in the thread (by default selecting the
  // thread); the same agent already running there is left running.
  [[nodiscard]] Result<void> start_agent(morv_core::ThreadId thread,
                                         const morv_core::AgentKind& agent,
                                         StartOptions options = {});
  // The same for one stored instance; "agent instance not found: {}" when
  // no stored instance has the id.
  [[nodiscard]] Result<void> start_agent_instance(morv_core::AgentInstanceId instance,
                                                  StartOptions options = {});

  // ---- Events.
  // A snapshot sent as `ProjectsChanged`.
  void emit_projects_changed() const;
  // Never waits, never fails; dropped when nobody listens.
  void send_event(const morv_core::Event& event) const;
  // A new receiver of every event sent from now on (up to `kEventCapacity`
  // queued; older ones are dropped when it falls behind).
  EventReceiver subscribe_events() const;

  // ---- Shared state for the runtime's own files. Lock order as above.
  const std::shared_ptr<SharedStore>& store() const { return store_; }
  Guarded<WorktreeCache>& worktrees() const { return worktrees_; }
  Guarded<std::vector<morv_core::TermSession>>& sessions() const { return sessions_; }
  Guarded<morv_core::Selection>& selection() const { return selection_; }
  const std::shared_ptr<morv_pty::PtyManager>& pty() const { return pty_; }
  const RuntimeDeps& deps() const { return deps_; }

  // Records a launched session (the start flow's last step): drops every
  // earlier record of the same instance, whatever its status, and appends.
  void record_session(morv_core::TermSession session);

 private:
  RuntimeDeps deps_;
  std::shared_ptr<SharedStore> store_;
  mutable Guarded<WorktreeCache> worktrees_;
  // The store's `reads()` when its records were last followed.
  std::atomic<std::uint64_t> followed_reads_;
  mutable Guarded<std::vector<morv_core::TermSession>> sessions_;
  mutable Guarded<morv_core::Selection> selection_;
  Guarded<std::vector<FailedStart>> failed_starts_;  // its lock is taken alone
  std::shared_ptr<FailedCodexStarts> failed_codex_starts_;
  EventSender events_;
  std::shared_ptr<morv_pty::PtyManager> pty_;
};

inline RuntimeCore& core_of(Runtime& runtime) { return *runtime.core_; }

}  // namespace morv_runtime
