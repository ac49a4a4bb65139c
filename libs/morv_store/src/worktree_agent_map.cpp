// The remembered-agent map, keyed by path components.
#include "morv_core/paths.hpp"
#include "morv_store/store_data.hpp"

namespace morv_store {

void WorktreeAgentMap::insert(std::filesystem::path path, morv_core::AgentKind agent) {
  for (Entry& e : entries_) {
    if (morv_core::lexically_equal_paths(e.first.native(), path.native())) {
      e.second = std::move(agent);
      return;
    }
  }
  entries_.emplace_back(std::move(path), std::move(agent));
}

const morv_core::AgentKind* WorktreeAgentMap::find(const std::filesystem::path& path) const {
  for (const Entry& e : entries_) {
    if (morv_core::lexically_equal_paths(e.first.native(), path.native())) return &e.second;
  }
  return nullptr;
}

}  // namespace morv_store
