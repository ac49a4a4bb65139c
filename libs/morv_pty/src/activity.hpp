// Turning an activity file's content into the session's turn state. The
// agent's hooks rewrite the file with a state word and a timestamp; only a
// change of content is acted on, so the same report is never applied twice.
// Not thread-safe (one watcher owns it).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "morv_pty/turn_activity.hpp"

namespace morv_pty {

// The new turn state for a state record's first word, or none when it
// changes nothing: "idle" and "working" always apply, "finished" and
// "failed" only while Working.
std::optional<TurnActivity> next_turn(TurnActivity current, std::string_view text);

class ActivityTracker {
 public:
  // The new state for freshly read file content, or none (unchanged content
  // included).
  std::optional<TurnActivity> on_content(TurnActivity current, const std::string& text);

 private:
  std::string last_;
};

}  // namespace morv_pty
