// The one clock the window loop reads: when a repaint falls due, how long
// the loop may sleep, the input clock that ImGui's frames advance by, and
// the loop's once-a-second chores. The application hands it in (production
// passes the steady clock), so tests can drive the timing themselves.
#pragma once

#include <chrono>
#include <functional>

namespace morv_native::ui {

using LoopClock = std::function<std::chrono::steady_clock::time_point()>;

inline LoopClock steady_loop_clock() {
  return [] { return std::chrono::steady_clock::now(); };
}

}  // namespace morv_native::ui
