// The frame of every store change: lock, re-read when needed, change, save,
// unlock. Included by the files that implement the operations.
#pragma once

#include "morv_store/store.hpp"
#include "state_lock.hpp"

namespace morv_store {

template <class Change>
auto Store::locked(Change change) -> decltype(change()) {
  if (lock_depth_ > 0) return change();
  std::optional<StateLock> lock;
  if (auto taken = take_lock(lock); !taken) return std::unexpected(taken.error());
  if (auto fresh = reread(); !fresh) return std::unexpected(fresh.error());
  struct Depth {
    int& depth;
    explicit Depth(int& d) : depth(d) { ++depth; }
    ~Depth() { --depth; }
  } depth(lock_depth_);
  return change();
}

}  // namespace morv_store
