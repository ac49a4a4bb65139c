// The desktop program's one background thread ("morv-worker"): it runs
// submitted jobs one after the other. Jobs are told to stop through
// `shutting_down()`; a job that is running when the thread shuts down is
// waited for (no blocking call it makes can be cancelled), jobs not yet
// started are dropped.
#pragma once

#include <condition_variable>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "morv_core/thread_starter.hpp"

namespace morv_native {

class WorkerThread {
 public:
  // Starts the thread through `threads`; the error names what failed when
  // it cannot start.
  static std::expected<std::unique_ptr<WorkerThread>, std::string> create(
      morv_core::ThreadStarter& threads);
  ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  void spawn(std::function<void()> job);
  bool shutting_down() const;
  // Wakes whoever waits in `wait_until` so they can see the shutdown.
  void shutdown();

  // For jobs that wait on a condition of their own: registers `notify` to be
  // called at shutdown.
  void on_shutdown(std::function<void()> notify);

 private:
  WorkerThread() = default;
  void run();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;             // guarded by mutex_
  std::vector<std::function<void()>> shutdown_hooks_;  // guarded by mutex_
  bool stopping_ = false;                              // guarded by mutex_
  std::thread thread_;
};

}  // namespace morv_native
