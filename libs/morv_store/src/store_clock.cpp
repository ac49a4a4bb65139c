// The real clock behind `StoreClock`.
#include "morv_store/store_clock.hpp"

namespace morv_store {
namespace {

class RealStoreClock final : public StoreClock {
 public:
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
