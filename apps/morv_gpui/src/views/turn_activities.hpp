// The turn state of every running session, read from the pseudo-terminal
// layer once at the start of a frame and handed to the views as values, so
// that a view never asks the terminal layer itself and one frame shows one
// reading. Made afresh every frame on the UI thread, reusing its storage.
#pragma once

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "morv_core/ids.hpp"
#include "morv_pty/turn_activity.hpp"

namespace morv_native {

class TurnActivities {
 public:
  void clear() { running_.clear(); }
  // `activity` none: the terminal layer no longer has the session.
  void add(const morv_core::SessionId& session, std::optional<morv_pty::TurnActivity> activity) {
    running_.emplace_back(session, activity);
  }

  // The turn state of a running session; none for a session that is not
  // running or that the terminal layer no longer has.
  std::optional<morv_pty::TurnActivity> of(const morv_core::SessionId& session) const {
    for (const auto& [id, activity] : running_) {
      if (id == session) return activity;
    }
    return std::nullopt;
  }
  bool operator==(const TurnActivities&) const = default;

  // Some running session's turn is under way.
  bool any_working() const {
    return std::any_of(running_.begin(), running_.end(), [](const auto& entry) {
      return entry.second == morv_pty::TurnActivity::Working;
    });
  }

 private:
  // In the snapshot's order: projects, then their sessions.
  std::vector<std::pair<morv_core::SessionId, std::optional<morv_pty::TurnActivity>>> running_;
};

}  // namespace morv_native
