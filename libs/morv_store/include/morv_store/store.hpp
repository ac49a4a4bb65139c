// `Store`: the one JSON state file and its contents in memory. Opening
// reads the file (migrating older schemas by an immediate rewrite) and
// removes the temporaries of saves that were killed. Every mutation takes
// the state file's lock, re-reads the file when its bytes differ from those
// this store last read or wrote (another process or `Store` saved since:
// the file's identity alone cannot tell), applies its change to that fresh
// copy, rewrites the whole file atomically and unlocks; when the write
// fails it puts the changed part of memory back (except `remove_project`
// and `set_quick_base`, which keep their change). Queries read memory
// only, in file order, and take no lock.
//
// A change may re-read the file, which replaces every record in `data()`:
// the operations take their arguments by value for that reason, and a
// pointer that a query returned is void after any change.
//
// Ownership and threads: a plain movable value, not thread-safe; the owner
// serialises access (the runtime keeps it behind one mutex and holds that
// through each save). Between processes and between `Store` values, the
// lock file "state.json.lock" beside the state file serialises changes, so
// no change is lost; readers need no lock, since a rename only ever shows
// them whole files.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morv_core/durable_write.hpp"
#include "morv_core/model.hpp"
#include "morv_core/paths.hpp"
#include "morv_store/file_identity.hpp"
#include "morv_store/store_data.hpp"
#include "morv_store/store_deps.hpp"
#include "morv_store/store_error.hpp"

namespace morv_store {

class StateLock;

struct AddedProject {
  morv_core::ProjectId id;
  bool already_present = false;  // a project with the same main path existed
};

struct PreparedLaunch {
  morv_core::ThreadAgentBinding instance;
  // Whether the instance had been started before this launch.
  bool started_before = false;
};

class Store {
 public:
  // The data directory: on Linux `$XDG_DATA_HOME/morv` when that is set and
  // absolute, else `~/.local/share/morv`; on macOS
  // `~/Library/Application Support/morv`; "./morv" when no home directory
  // is known. Touches no file.
  static std::filesystem::path data_dir();

  // Opens `data_dir()/state.json`.
  [[nodiscard]] static StoreResult<Store> open_default();
  // Opens the state file at `path`: creates its directory (mode 0700 for
  // what it creates), removes abandoned save temporaries, reads the file
  // when it exists (only "does not exist" counts as missing; anything but a
  // regular file, and any other failure to examine it, is Io), refuses a
  // schema newer than 3 without touching the file, and rewrites an older one
  // at once. A change that waits for the lock `deps.lock_wait` without the
  // state file changing fails with Io.
  [[nodiscard]] static StoreResult<Store> open(std::filesystem::path path, StoreDeps deps = {});

  Store(Store&&) = default;
  Store& operator=(Store&&) = default;
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  const std::filesystem::path& path() const { return path_; }
  const StoreData& data() const { return data_; }
  // For changes the store has no operation for; call `save()` afterwards.
  // A mutation that finds the file replaced re-reads it, dropping changes
  // made here and not saved.
  StoreData& data() { return data_; }

  // Writes `data()` atomically (file mode 0600) under the lock, as it is:
  // unlike the operations it cannot re-apply its change to a fresh copy, so
  // it overwrites what others saved since this store last read the file.
  // On failure the previous file is intact and no temporary is left,
  // except when only the final directory flush fails: the file then
  // already holds the new text.
  [[nodiscard]] StoreResult<void> save() const;

  // --- Following other writers ---
  // Whether the file no longer holds what this store last read or wrote:
  // another process or `Store` replaced it. Cheap enough to poll: while
  // the file's watch reports nothing and its identity proves it unchanged,
  // only the watch is asked (and the file looked at once a second, for
  // what a watch cannot see, such as a writer on another machine); else
  // one `stat`, and the bytes are compared only while the file's stamp is
  // too recent for its identity to prove it unchanged. False while no file
  // is there, since a re-read then keeps what memory holds.
  bool file_replaced() const;
  // Takes in the file when its bytes differ from those this store last
  // read or wrote, replacing `data()`; true when it did. Changes do the
  // same first, under the lock, on their own.
  [[nodiscard]] StoreResult<bool> reread();
  // How often `data()` was taken in from the file: opening counts once, and
  // each re-read (by `reread` or at the start of a change) once more. An
  // owner that keeps something derived from the records (the runtime's
  // worktree cache) compares it to learn that they were replaced.
  std::uint64_t reads() const { return reads_; }

  // --- Selection ---
  // The thread the desktop program shows; writes nothing when unchanged.
  [[nodiscard]] StoreResult<void> set_last_selected_thread(std::optional<morv_core::ThreadId> id);

  // --- Look-ups: the record with that id (for `instance_of`, the thread's
  // first instance of the agent key), or null. Valid until the next change.
  const morv_core::Project* project(const morv_core::ProjectId& id) const;
  const morv_core::AgentThread* thread(const morv_core::ThreadId& id) const;
  const morv_core::ThreadAgentBinding* instance(const morv_core::AgentInstanceId& id) const;
  const morv_core::ThreadAgentBinding* instance_of(const morv_core::ThreadId& thread_id,
                                                   std::string_view agent_key) const;

  // --- Projects ---
  // A project with a `paths_equal` main path already present: its id and
  // true, nothing written. Otherwise appends, logs "add project", saves.
  [[nodiscard]] StoreResult<AddedProject> add_project(morv_core::Project project);
  // Removes the project, its threads, their instances, the selection when
  // it was one of them and the remembered agents of their workspaces. Saves
  // even when nothing matched; keeps the removal when the save fails.
  [[nodiscard]] StoreResult<void> remove_project(morv_core::ProjectId id);
  // NotFound for an unknown project. Saves even when unchanged; keeps the
  // new value when the save fails.
  [[nodiscard]] StoreResult<void> set_quick_base(morv_core::ProjectId id, std::string base);

  // --- Threads ---
  std::vector<morv_core::AgentThread> threads_for_project(const morv_core::ProjectId& id) const;
  // The project's first git-worktree thread at a `paths_equal` path.
  const morv_core::AgentThread* thread_for_git_worktree(const morv_core::ProjectId& id,
                                                        const std::filesystem::path& path) const;
  // The existing thread for the worktree, or a new one at the canonical
  // path with the agent remembered for the worktree. None, and nothing
  // written, when no directory is at `path` under the lock: a worktree
  // removed after it was listed must not get its thread back.
  [[nodiscard]] StoreResult<std::optional<morv_core::AgentThread>> ensure_git_thread(
      morv_core::ProjectId id, std::filesystem::path path, std::string title);
  // A new thread of a directory project (NotFound for a missing or git
  // project), titled `title` or the first free "Thread {n}".
  [[nodiscard]] StoreResult<morv_core::AgentThread> create_directory_thread(
      morv_core::ProjectId id, std::filesystem::path path,
      std::optional<std::string> title = std::nullopt);
  // The project's first thread of any kind, else a new directory thread.
  [[nodiscard]] StoreResult<morv_core::AgentThread> ensure_directory_thread(
      morv_core::ProjectId id, std::filesystem::path path);
  [[nodiscard]] StoreResult<morv_core::AgentThread> insert_thread(morv_core::AgentThread thread);
  // Removes the thread and its instances, clears the selection when it was
  // the thread. Saves even when nothing matched.
  [[nodiscard]] StoreResult<void> remove_thread(morv_core::ThreadId id);
  // Removes the project's git-worktree thread at a `paths_equal` path as
  // `remove_thread` does, choosing it under the lock: a thread ensured by
  // another program until then goes too. Its id, or none (nothing written).
  [[nodiscard]] StoreResult<std::optional<morv_core::ThreadId>> remove_git_thread(
      morv_core::ProjectId id, std::filesystem::path path);

  // --- Remembered agents ---
  std::optional<morv_core::AgentKind> agent_for_thread(const morv_core::ThreadId& id) const;
  // NotFound for an unknown thread; writes nothing when unchanged.
  [[nodiscard]] StoreResult<void> set_agent_for_thread(morv_core::ThreadId id,
                                                       morv_core::AgentKind agent);
  std::optional<morv_core::AgentKind> agent_for_worktree(const std::filesystem::path& path) const;
  // Removes every `paths_equal` entry; writes nothing when there is none.
  [[nodiscard]] StoreResult<void> remove_agent_for_worktree(std::filesystem::path path);

  // --- Preferences ---
  // Stores the three texts unchanged; saves even when nothing changed.
  [[nodiscard]] StoreResult<void> set_proxy(std::string http_proxy, std::string all_proxy,
                                            std::string no_proxy);

  // --- Agent instances ---
  // NotFound for an unknown thread. Always appends a new instance of
  // generation 1.
  [[nodiscard]] StoreResult<morv_core::ThreadAgentBinding> create_agent_instance(
      morv_core::ThreadId thread_id, morv_core::AgentKind agent);
  std::vector<morv_core::ThreadAgentBinding> agent_bindings_for_thread(
      const morv_core::ThreadId& thread_id) const;
  std::vector<morv_core::ThreadAgentBinding> desired_open_bindings() const;

  // Marks a launch of the thread's first instance of `agent` (creating it
  // when there is none); `fresh` replaces it by a new record with a new id
  // and the next generation. NotFound for an unknown thread;
  // GenerationExhausted when the generation cannot be raised.
  [[nodiscard]] StoreResult<PreparedLaunch> prepare_agent_launch(morv_core::ThreadId thread_id,
                                                                 morv_core::AgentKind agent,
                                                                 bool fresh);
  // The same for one instance; `fresh` keeps its id.
  [[nodiscard]] StoreResult<PreparedLaunch> prepare_agent_instance_launch(
      morv_core::AgentInstanceId instance_id, bool fresh);

  [[nodiscard]] StoreResult<void> record_instance_launch_failure(
      morv_core::AgentInstanceId instance_id, bool started_before, std::string error);
  [[nodiscard]] StoreResult<void> record_instance_exit(morv_core::AgentInstanceId instance_id,
                                                       std::optional<std::int32_t> exit_code,
                                                       std::optional<std::string> error);
  // No instance of the thread and agent: success, nothing written.
  [[nodiscard]] StoreResult<void> record_binding_exit(morv_core::ThreadId thread_id,
                                                      morv_core::AgentKind agent,
                                                      std::optional<std::int32_t> exit_code,
                                                      std::optional<std::string> error);
  [[nodiscard]] StoreResult<void> set_instance_closed(morv_core::AgentInstanceId instance_id);
  // No instance of the thread and agent: success, nothing written.
  [[nodiscard]] StoreResult<void> set_binding_closed(morv_core::ThreadId thread_id,
                                                     morv_core::AgentKind agent);
  // Writes nothing when the hint is already the instance's.
  [[nodiscard]] StoreResult<void> set_instance_turn_hint(morv_core::AgentInstanceId instance_id,
                                                         morv_core::PersistedTurnHint hint);
  // ProviderSessionConflict when another instance holds an equal reference
  // (checked first), then NotFound for an unknown instance.
  [[nodiscard]] StoreResult<void> set_instance_provider_ref(
      morv_core::AgentInstanceId instance_id, morv_core::ProviderSessionRef reference);

  // --- Event files, in `provider-events` beside the state file ---
  // These compute paths only; they create and check nothing.
  std::filesystem::path instance_turn_event_path(const morv_core::AgentInstanceId& id,
                                                 std::uint64_t generation) const;
  std::filesystem::path instance_provider_event_path(const morv_core::AgentInstanceId& id,
                                                     std::uint64_t generation) const;
  std::filesystem::path turn_event_path(const morv_core::ThreadId& id,
                                        std::uint64_t generation) const;
  std::filesystem::path provider_event_path(const morv_core::ThreadId& id,
                                            std::uint64_t generation) const;

 private:
  Store(std::filesystem::path path, StoreData data, StoreDeps deps)
      : path_(std::move(path)), data_(std::move(data)), deps_(deps) {}

  // Runs `change` (which returns a StoreResult) under the state file's lock
  // on a fresh copy of the file. Nested calls run inside the outer lock.
  template <class Change>
  auto locked(Change change) -> decltype(change());
  // Creates the directory and waits for the lock.
  StoreResult<void> take_lock(std::optional<StateLock>& lock) const;
  // The atomic write itself; the caller holds the lock.
  StoreResult<void> write_file() const;
  // `file_replaced` without its watch: what the file's identity, and while
  // its stamp is recent its bytes, say.
  bool look_replaced() const;
  // Records what the file held when this store last read or wrote it.
  void remember(std::string text, std::optional<FileIdentity> identity,
                std::chrono::system_clock::time_point looked_at) const;

  morv_core::ThreadAgentBinding* find_instance(const morv_core::AgentInstanceId& id);
  morv_core::ThreadAgentBinding* find_binding(const morv_core::ThreadId& thread_id,
                                              const std::string& key);
  bool has_thread(const morv_core::ThreadId& id) const;
  [[nodiscard]] StoreResult<PreparedLaunch> mark_launch(
      std::size_t index, std::vector<morv_core::ThreadAgentBinding> backup);
  // Applies `change` to one instance and saves, restoring the list on
  // failure.
  template <class Change>
  [[nodiscard]] StoreResult<void> change_instance(std::size_t index, Change change);
  std::filesystem::path event_dir() const;

  std::filesystem::path path_;
  StoreData data_;
  StoreDeps deps_;
  // The bytes this store last read or wrote, none while it knows no file:
  // a change re-reads the file when they differ. Mutable, like the two
  // below, because `save` and `file_replaced` record what they saw.
  mutable std::optional<std::string> text_;
  // The identity of that file, none when unknown, and the wall-clock time
  // just before it was read or examined: `file_replaced` trusts a matching
  // identity only when its stamp had settled by then.
  mutable std::optional<FileIdentity> identity_;
  mutable std::chrono::system_clock::time_point looked_at_;
  // The state file's watch, made by the first `file_replaced` (only a
  // store that is polled needs one); none where there is none. And when
  // `file_replaced` looks at the file again whatever the watch says.
  mutable std::unique_ptr<FileWatch> watch_;
  mutable bool watch_asked_ = false;
  mutable std::chrono::steady_clock::time_point next_look_;
  // The schema version of the file last read; below 3 it is rewritten.
  mutable std::uint64_t file_version_ = kSupportedSchema;
  std::uint64_t reads_ = 1;
  // How many `locked` calls are running; the lock is held while above 0.
  int lock_depth_ = 0;
};

}  // namespace morv_store
