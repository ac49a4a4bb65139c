// Keys and labels of agent kinds.
#include "morv_core/agent_kind.hpp"

namespace morv_core {

std::string AgentKind::key() const {
  if (is<Pi>()) return "pi";
  if (is<Codex>()) return "codex";
  if (is<Claude>()) return "claude";
  const Custom& c = *custom();
  std::string key = "custom:" + c.command + '\x1f';
  for (std::size_t i = 0; i < c.args.size(); ++i) {
    if (i > 0) key += '\x1e';
    key += c.args[i];
  }
  return key;
}

std::string AgentKind::label() const {
  if (is<Pi>()) return "Pi";
  if (is<Codex>()) return "Codex";
  if (is<Claude>()) return "Claude Code";
  return custom()->command;
}

}  // namespace morv_core
