// The root record of the state file: every project, thread, agent instance
// and preference, the last selected thread and the agents remembered per
// worktree path by earlier versions. A plain value; `Store` holds one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "morv_core/model.hpp"
#include "morv_store/store_error.hpp"

namespace morv_store {

// Worktree path -> remembered agent. Keys are matched component by
// component ("/a/b/" and "/a//b" are one key); the order is insertion order
// and carries no meaning. An index by component list makes `insert` and
// `find` constant time on average, so reading a file with many entries
// stays fast.
class WorktreeAgentMap {
 public:
  using Entry = std::pair<std::filesystem::path, morv_core::AgentKind>;

  // An entry whose key is the same path keeps its key and takes the new
  // agent; otherwise a new entry is appended.
  void insert(std::filesystem::path path, morv_core::AgentKind agent);
  // The agent under exactly this path (components compared exactly, no
  // canonicalisation), or null.
  const morv_core::AgentKind* find(const std::filesystem::path& path) const;

  // Removes the entries `pred(entry)` holds for; returns them in map order.
  template <class Pred>
  std::vector<Entry> extract_if(Pred pred) {
    std::vector<Entry> removed;
    std::vector<Entry> kept;
    for (Entry& e : entries_) (pred(std::as_const(e)) ? removed : kept).push_back(std::move(e));
    entries_ = std::move(kept);
    if (!removed.empty()) rebuild_index();
    return removed;
  }

  const std::vector<Entry>& entries() const { return entries_; }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  bool operator==(const WorktreeAgentMap& other) const { return entries_ == other.entries_; }

 private:
  void rebuild_index();

  std::vector<Entry> entries_;
  // A path's components, each written as its length, ":" and its bytes
  // (so no two component lists share a key) -> position in `entries_`.
  std::unordered_map<std::string, std::size_t> index_;
};

struct StoreData {
  std::uint32_t schema_version = kSupportedSchema;
  std::vector<morv_core::Project> projects;
  morv_core::AppPrefs prefs = morv_core::AppPrefs::defaults();
  std::vector<morv_core::AgentThread> threads;
  std::vector<morv_core::ThreadAgentBinding> agent_bindings;
  std::optional<morv_core::ThreadId> last_selected_thread_id;
  WorktreeAgentMap worktree_agents;

  bool operator==(const StoreData&) const = default;
};

}  // namespace morv_store
