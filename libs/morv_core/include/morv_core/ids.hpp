// The four identifier types of the model: projects, threads, agent instances
// and terminal sessions. Each wraps one UUID; they are distinct types so that
// a project id can never be passed where a thread id is wanted. Plain values,
// thread-safe to copy; `random()` draws from the operating system's entropy.
#pragma once

#include <fmt/format.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "morv_core/uuid.hpp"

namespace morv_core {

template <class Tag>
class Id {
 public:
  Id() = default;  // the nil UUID; real identifiers come from random() or parsing
  explicit Id(const Uuid& uuid) : uuid_(uuid) {}

  // A fresh random version-4 identifier.
  static Id random() { return Id(Uuid::new_v4()); }

  const Uuid& uuid() const { return uuid_; }
  // Hyphenated lower case, the form used in the state file, file names,
  // log fields and messages.
  std::string to_string() const { return uuid_.to_string(); }

  auto operator<=>(const Id&) const = default;

 private:
  Uuid uuid_;
};

using ProjectId = Id<struct ProjectIdTag>;
using ThreadId = Id<struct ThreadIdTag>;
using AgentInstanceId = Id<struct AgentInstanceIdTag>;
using SessionId = Id<struct SessionIdTag>;

// All 128 bits, for hash-map keys.
std::size_t hash_uuid(const Uuid& uuid);

}  // namespace morv_core

template <class Tag>
struct std::hash<morv_core::Id<Tag>> {
  std::size_t operator()(const morv_core::Id<Tag>& id) const {
    return morv_core::hash_uuid(id.uuid());
  }
};

template <class Tag>
struct fmt::formatter<morv_core::Id<Tag>> : fmt::formatter<std::string_view> {
  template <class Ctx>
  auto format(const morv_core::Id<Tag>& id, Ctx& ctx) const {
    return fmt::formatter<std::string_view>::format(id.to_string(), ctx);
  }
};
