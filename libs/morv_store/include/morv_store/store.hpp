// `Store`: the one JSON state file and its contents in memory. Opening
// reads the file once (migrating older schemas by an immediate rewrite);
// every mutation changes memory, rewrites the whole file atomically, and
// puts the changed part of memory back when the write fails (except
// `remove_project` and `set_quick_base`, which keep their change). Queries
// scan the lists in file order.
//
// Ownership and threads: a plain movable value with no lock of its own;
// the owner serialises access (the runtime keeps it behind one mutex and
// holds that through each save). Between processes nothing is locked: the
// last writer wins.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "morv_core/durable_write.hpp"
#include "morv_core/model.hpp"
#include "morv_store/paths.hpp"
#include "morv_store/store_data.hpp"
#include "morv_store/store_error.hpp"

namespace morv_store {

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
  // what it creates), reads the file when it exists (only "does not exist"
  // counts as missing; any other failure to examine it is Io), refuses a
  // schema newer than 3 without touching the file, and rewrites an older one
  // at once. `ops` performs the file writes and must outlive the store.
  [[nodiscard]] static StoreResult<Store> open(
      std::filesystem::path path, morv_core::DurableFileOps& ops = morv_core::real_file_ops());

  Store(Store&&) = default;
  Store& operator=(Store&&) = default;
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  const std::filesystem::path& path() const { return path_; }
  const StoreData& data() const { return data_; }
  // For changes the store has no operation for (the runtime's selected
  // thread); call `save()` afterwards.
  StoreData& data() { return data_; }

  // Writes `data()` atomically (file mode 0600). On failure the previous
  // file is intact and no temporary is left, except when only the final
  // directory flush fails: the file then already holds the new text.
  [[nodiscard]] StoreResult<void> save() const;

  // --- Projects ---
  // A project with a `paths_equal` main path already present: its id and
  // true, nothing written. Otherwise appends, logs "add project", saves.
  [[nodiscard]] StoreResult<AddedProject> add_project(morv_core::Project project);
  // Removes the project, its threads, their instances, the selection when
  // it was one of them and the remembered agents of their workspaces. Saves
  // even when nothing matched; keeps the removal when the save fails.
  [[nodiscard]] StoreResult<void> remove_project(const morv_core::ProjectId& id);
  // NotFound for an unknown project. Saves even when unchanged; keeps the
  // new value when the save fails.
  [[nodiscard]] StoreResult<void> set_quick_base(const morv_core::ProjectId& id, std::string base);

  // --- Threads ---
  std::vector<morv_core::AgentThread> threads_for_project(const morv_core::ProjectId& id) const;
  // The project's first git-worktree thread at a `paths_equal` path.
  const morv_core::AgentThread* thread_for_git_worktree(const morv_core::ProjectId& id,
                                                        const std::filesystem::path& path) const;
  // The existing thread for the worktree, or a new one at the canonical
  // path with the agent remembered for the worktree.
  [[nodiscard]] StoreResult<morv_core::AgentThread> ensure_git_thread(
      const morv_core::ProjectId& id, const std::filesystem::path& path, std::string title);
  // A new thread of a directory project (NotFound for a missing or git
  // project), titled `title` or the first free "Thread {n}".
  [[nodiscard]] StoreResult<morv_core::AgentThread> create_directory_thread(
      const morv_core::ProjectId& id, const std::filesystem::path& path,
      std::optional<std::string> title = std::nullopt);
  // The project's first thread of any kind, else a new directory thread.
  [[nodiscard]] StoreResult<morv_core::AgentThread> ensure_directory_thread(
      const morv_core::ProjectId& id, const std::filesystem::path& path);
  [[nodiscard]] StoreResult<morv_core::AgentThread> insert_thread(morv_core::AgentThread thread);
  // Removes the thread and its instances, clears the selection when it was
  // the thread. Saves even when nothing matched.
  [[nodiscard]] StoreResult<void> remove_thread(const morv_core::ThreadId& id);

  // --- Remembered agents ---
  std::optional<morv_core::AgentKind> agent_for_thread(const morv_core::ThreadId& id) const;
  // NotFound for an unknown thread; writes nothing when unchanged.
  [[nodiscard]] StoreResult<void> set_agent_for_thread(const morv_core::ThreadId& id,
                                                       const morv_core::AgentKind& agent);
  std::optional<morv_core::AgentKind> agent_for_worktree(const std::filesystem::path& path) const;
  // Removes every `paths_equal` entry; writes nothing when there is none.
  [[nodiscard]] StoreResult<void> remove_agent_for_worktree(const std::filesystem::path& path);

  // --- Preferences ---
  // Stores the three texts unchanged; saves even when nothing changed.
  [[nodiscard]] StoreResult<void> set_proxy(std::string http_proxy, std::string all_proxy,
                                            std::string no_proxy);

  // --- Agent instances ---
  // NotFound for an unknown thread. Always appends a new instance of
  // generation 1.
  [[nodiscard]] StoreResult<morv_core::ThreadAgentBinding> create_agent_instance(
      const morv_core::ThreadId& thread_id, const morv_core::AgentKind& agent);
  std::vector<morv_core::ThreadAgentBinding> agent_bindings_for_thread(
      const morv_core::ThreadId& thread_id) const;
  std::vector<morv_core::ThreadAgentBinding> desired_open_bindings() const;

  // Marks a launch of the thread's first instance of `agent` (creating it
  // when there is none); `fresh` replaces it by a new record with a new id
  // and the next generation. NotFound for an unknown thread;
  // GenerationExhausted when the generation cannot be raised.
  [[nodiscard]] StoreResult<PreparedLaunch> prepare_agent_launch(
      const morv_core::ThreadId& thread_id, const morv_core::AgentKind& agent, bool fresh);
  // The same for one instance; `fresh` keeps its id.
  [[nodiscard]] StoreResult<PreparedLaunch> prepare_agent_instance_launch(
      const morv_core::AgentInstanceId& instance_id, bool fresh);

  [[nodiscard]] StoreResult<void> record_instance_launch_failure(
      const morv_core::AgentInstanceId& instance_id, bool started_before, std::string error);
  [[nodiscard]] StoreResult<void> record_instance_exit(
      const morv_core::AgentInstanceId& instance_id, std::optional<std::int32_t> exit_code,
      std::optional<std::string> error);
  // No instance of the thread and agent: success, nothing written.
  [[nodiscard]] StoreResult<void> record_binding_exit(const morv_core::ThreadId& thread_id,
                                                      const morv_core::AgentKind& agent,
                                                      std::optional<std::int32_t> exit_code,
                                                      std::optional<std::string> error);
  [[nodiscard]] StoreResult<void> set_instance_closed(
      const morv_core::AgentInstanceId& instance_id);
  // No instance of the thread and agent: success, nothing written.
  [[nodiscard]] StoreResult<void> set_binding_closed(const morv_core::ThreadId& thread_id,
                                                     const morv_core::AgentKind& agent);
  // Writes nothing when the hint is already the instance's.
  [[nodiscard]] StoreResult<void> set_instance_turn_hint(
      const morv_core::AgentInstanceId& instance_id, morv_core::PersistedTurnHint hint);
  // ProviderSessionConflict when another instance holds an equal reference
  // (checked first), then NotFound for an unknown instance.
  [[nodiscard]] StoreResult<void> set_instance_provider_ref(
      const morv_core::AgentInstanceId& instance_id, morv_core::ProviderSessionRef reference);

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
  Store(std::filesystem::path path, StoreData data, morv_core::DurableFileOps& ops)
      : path_(std::move(path)), data_(std::move(data)), ops_(&ops) {}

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
  morv_core::DurableFileOps* ops_;
};

}  // namespace morv_store
