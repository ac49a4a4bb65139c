// The real clocks behind `StoreClock`.
#include "morv_store/store_clock.hpp"

#include <thread>

namespace morv_store {
namespace {

class RealStoreClock final : public StoreClock {
 public:
  std::chrono::steady_clock::time_point steady_now() override {
    return std::chrono::steady_clock::now();
  }
  void pause(std::chrono::steady_clock::duration duration) override {
    std::this_thread::sleep_for(duration);
  }
  std::chrono::system_clock::time_point wall_now() override {
    return std::chrono::system_clock::now();
  }
};

}  // namespace

StoreClock& real_store_clock() {
  static RealStoreClock clock;
  return clock;
}

}  // namespace morv_store
