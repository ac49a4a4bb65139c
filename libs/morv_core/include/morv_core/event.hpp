// The runtime's notifications, sent on its broadcast channel. Sending never
// waits and never fails a request; a value that nobody receives is dropped.
// The alternatives keep their declaration order.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "morv_core/ids.hpp"
#include "morv_core/snapshot.hpp"
#include "morv_core/term_session.hpp"

namespace morv_core::event {

struct ProjectsChanged {
  RuntimeSnapshot snapshot;
};
struct SessionChanged {
  TermSession session;
};
// `level` 1 confirms a request; 2 reports a failure that did not fail it.
struct Notice {
  std::string message;
  std::uint8_t level = 1;
};
struct Progress {
  ProjectId project_id;
  std::string message;
  bool done = false;
};

inline constexpr std::uint8_t kNoticeConfirmation = 1;
inline constexpr std::uint8_t kNoticeFailure = 2;

}  // namespace morv_core::event

namespace morv_core {

using Event =
    std::variant<event::ProjectsChanged, event::SessionChanged, event::Notice, event::Progress>;

}  // namespace morv_core
