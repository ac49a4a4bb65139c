// What a `Store` reaches outside itself through: the file writes, the
// `stat` calls, the wall clock, and how long a change waits for the lock.
// The default value is the production one; tests hand in stand-ins that
// fail a write step or make two files look alike. Everything pointed to
// must outlive the store.
#pragma once

#include <chrono>

#include "morv_core/durable_write.hpp"
#include "morv_store/file_identity.hpp"
#include "morv_store/store_clock.hpp"

namespace morv_store {

struct StoreDeps {
  morv_core::DurableFileOps* file_ops = &morv_core::real_file_ops();
  FileStatusReader* file_status = &real_file_status();
  StoreClock* clock = &real_store_clock();
  // How long a change waits for another process's change to finish.
  std::chrono::milliseconds lock_wait{5000};
};

}  // namespace morv_store
