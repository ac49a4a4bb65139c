// A session's turn indicator, as last reported by its agent's hooks or by a
// line the user submitted. Stored in one atomic byte shared between the
// activity watcher, `PtyManager::write` and the UI thread.
#pragma once

#include <cstdint>

namespace morv_pty {

enum class TurnActivity : std::uint8_t { Idle = 0, Working = 1, Finished = 2, Failed = 3 };

// Any stored byte other than 0..3 reads as Idle.
inline TurnActivity turn_activity_from_byte(std::uint8_t value) {
  return value <= 3 ? static_cast<TurnActivity>(value) : TurnActivity::Idle;
}

}  // namespace morv_pty
