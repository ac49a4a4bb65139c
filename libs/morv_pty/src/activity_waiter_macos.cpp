// The activity file's waiter on macOS: the 120 ms poll.
#include <condition_variable>
#include <mutex>

#include "activity_waiter.hpp"

namespace morv_pty {
namespace {

class PollingWaiter final : public ActivityWaiter {
 public:
  void wait() override {
    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, kActivityPoll, [&] { return stopped_; });
  }
  void stop() override {
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    cv_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool stopped_ = false;  // guarded by mutex_
};

}  // namespace

std::unique_ptr<ActivityWaiter> ActivityWaiter::create(const std::string&) {
  return std::make_unique<PollingWaiter>();
}

}  // namespace morv_pty
