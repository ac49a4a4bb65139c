#include "content_stamp.hpp"

#include <atomic>

namespace morv_pty {

std::uint64_t ContentStamp::next() {
  // Every session's screen is fed on its own reader thread.
  static std::atomic<std::uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace morv_pty
