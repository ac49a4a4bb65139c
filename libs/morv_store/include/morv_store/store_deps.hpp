// What a `Store` reaches outside itself through: the file writes, the
// `stat` calls, the watch of the state file, the clocks, and how long a
// change waits for the lock. The
// default value is the production one; tests hand in stand-ins that fail a
// write step, make two files look alike or run the lock wait on a clock of
// their own. Everything pointed to must outlive the store.
#pragma once

#include <chrono>

#include "morv_core/durable_write.hpp"
#include "morv_store/file_identity.hpp"
#include "morv_store/file_watch.hpp"
#include "morv_store/store_clock.hpp"

namespace morv_store {

struct StoreDeps {
  morv_core::DurableFileOps* file_ops = &morv_core::real_file_ops();
  FileStatusReader* file_status = &real_file_status();
  FileWatcher* file_watcher = &real_file_watcher();
  StoreClock* clock = &real_store_clock();
  // How long a change waits for the lock while the state file stays as it
  // is. Writers queued ahead that save in turn are making progress, and
  // the wait restarts with each of their saves however long the queue; a
  // holder that lets no save through for this long is reported as stuck.
  std::chrono::milliseconds lock_wait{5000};
};

}  // namespace morv_store
