// Waiting for something another thread or process does: polls a condition
// until it holds or a generous deadline passes. The deadline only stops a
// broken test from hanging; it is never a check of speed. A busy shared
// machine can leave a process unrun for tens of seconds, so the default
// holds a minute.
#pragma once

#include <chrono>
#include <thread>

namespace morv_testing {

// True as soon as `condition()` holds; false when it still fails after
// `limit` (checked once more at the deadline, so a slow last step counts).
template <class Condition>
[[nodiscard]] bool eventually(Condition&& condition,
                              std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

}  // namespace morv_testing
