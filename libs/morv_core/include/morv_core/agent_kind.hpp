// Which coding agent a thread or an agent instance runs: one of the three
// built-in agents or a custom command with its arguments. A plain value.
#pragma once

#include <string>
#include <variant>
#include <vector>

namespace morv_core {

struct AgentKind {
  struct Pi {
    bool operator==(const Pi&) const = default;
  };
  struct Codex {
    bool operator==(const Codex&) const = default;
  };
  struct Claude {
    bool operator==(const Claude&) const = default;
  };
  struct Custom {
    std::string command;
    std::vector<std::string> args;
    bool operator==(const Custom&) const = default;
  };
  // In declaration order; the index is the variant's position.
  using Variant = std::variant<Pi, Codex, Claude, Custom>;

  Variant value;

  AgentKind() = default;  // Pi
  AgentKind(Pi v) : value(v) {}
  AgentKind(Codex v) : value(v) {}
  AgentKind(Claude v) : value(v) {}
  AgentKind(Custom v) : value(std::move(v)) {}

  template <class T>
  bool is() const {
    return std::holds_alternative<T>(value);
  }
  // The custom command, or null for a built-in agent.
  const Custom* custom() const { return std::get_if<Custom>(&value); }

  // The key that tells a thread's instances apart: "pi", "codex", "claude",
  // or "custom:" + command + U+001F + args joined by U+001E. The separators
  // keep {"a b"} and {"a", "b"} apart.
  std::string key() const;
  // "Pi", "Codex", "Claude Code", or the custom command as it is.
  std::string label() const;

  // Custom kinds are equal only with the same command and the same
  // arguments in the same order.
  bool operator==(const AgentKind&) const = default;
};

}  // namespace morv_core
