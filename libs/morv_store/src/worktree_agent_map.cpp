// The remembered-agent map, keyed by path components.
#include "morv_core/paths.hpp"
#include "morv_store/store_data.hpp"

namespace morv_store {
namespace {

std::string component_key(const std::filesystem::path& path) {
  std::string key;
  for (std::string_view part : morv_core::path_components(path.native())) {
    key += std::to_string(part.size());
    key += ':';
    key += part;
  }
  return key;
}

}  // namespace

void WorktreeAgentMap::insert(std::filesystem::path path, morv_core::AgentKind agent) {
  std::string key = component_key(path);
  if (const auto it = index_.find(key); it != index_.end()) {
    entries_[it->second].second = std::move(agent);
    return;
  }
  entries_.emplace_back(std::move(path), std::move(agent));
  index_.emplace(std::move(key), entries_.size() - 1);
}

const morv_core::AgentKind* WorktreeAgentMap::find(const std::filesystem::path& path) const {
  const auto it = index_.find(component_key(path));
  return it == index_.end() ? nullptr : &entries_[it->second].second;
}

void WorktreeAgentMap::rebuild_index() {
  index_.clear();
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    index_.emplace(component_key(entries_[i].first), i);
  }
}

}  // namespace morv_store
