// The runtime's record of one launched agent process (one pseudo-terminal
// session). Never persisted; the runtime keeps a list and sends copies in
// its events. A plain value.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>

#include "morv_core/agent_kind.hpp"
#include "morv_core/ids.hpp"
#include "morv_core/time.hpp"

namespace morv_core {

struct SessionStatus {
  // Started and neither stopped nor reaped.
  struct Running {
    bool operator==(const Running&) const = default;
  };
  // Ended by a request.
  struct Stopped {
    bool operator==(const Stopped&) const = default;
  };
  // Ended by itself and reaped.
  struct Exited {
    std::int32_t code = 0;
    bool operator==(const Exited&) const = default;
  };
  using Variant = std::variant<Running, Stopped, Exited>;

  Variant value;

  SessionStatus() = default;  // Running
  SessionStatus(Running v) : value(v) {}
  SessionStatus(Stopped v) : value(v) {}
  SessionStatus(Exited v) : value(v) {}

  template <class T>
  bool is() const {
    return std::holds_alternative<T>(value);
  }
  const Exited* exited() const { return std::get_if<Exited>(&value); }

  bool operator==(const SessionStatus&) const = default;
};

struct TermSession {
  std::filesystem::path cwd;
  std::string label;
  AgentKind agent;
  SessionStatus status;
  SessionId session_id;
  AgentInstanceId instance_id;
  ThreadId thread_id;
  ProjectId project_id;
  Timestamp started_at{};
  // The time of the last status change: the start time while running.
  Timestamp ended_at{};

  // A running session started at `started_at`, labelled with the agent's
  // label, `ended_at` equal to the start time.
  static TermSession make(std::filesystem::path cwd, AgentKind agent, SessionId session_id,
                          AgentInstanceId instance_id, ThreadId thread_id, ProjectId project_id,
                          Timestamp started_at);

  bool operator==(const TermSession&) const = default;
};

}  // namespace morv_core
