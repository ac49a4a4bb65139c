// Session arguments by (kind, stored reference, resume). The rule behind
// the refusals: a launch must either continue exactly the stored
// conversation or start the one the stored reference names, never a third.
#include "morv_agent/launch_session.hpp"

#include "morv_agent/launch_agent.hpp"

namespace morv_agent {

namespace {

using morv_core::AgentKind;
using Ref = morv_core::ProviderSessionRef;

std::unexpected<LaunchError> refuse(std::string text) {
  return std::unexpected(LaunchError{std::move(text)});
}

void append(LaunchSpec& launch, std::initializer_list<std::string> args) {
  launch.args.insert(launch.args.end(), args);
}

}  // namespace

std::expected<LaunchSpec, LaunchError> launch_agent_session(const morv_core::AppPrefs& prefs,
                                                            const AgentKind& kind,
                                                            const LaunchContext& context,
                                                            const Ref& stored, bool resume) {
  LaunchSpec launch = launch_agent(prefs, kind, context);
  const std::string label = kind.label();

  if (kind.is<AgentKind::Pi>()) {
    if (const auto* pi = stored.get_if<Ref::Pi>()) {
      // Pi continues a conversation when given its id; resuming needs no
      // other argument.
      append(launch, {"--session-id", pi->session_id.to_string()});
      return launch;
    }
  } else if (kind.is<AgentKind::Claude>()) {
    if (const auto* claude = stored.get_if<Ref::Claude>()) {
      append(launch, {resume ? "--resume" : "--session-id", claude->session_id.to_string()});
      return launch;
    }
  } else if (kind.is<AgentKind::Codex>()) {
    if (stored.is<Ref::PendingIdentity>() && !resume) return launch;
    if (const auto* codex = stored.get_if<Ref::Codex>(); codex != nullptr && resume) {
      append(launch, {"resume", "--cd", path_text(context.worktree), codex->thread_id});
      return launch;
    }
  } else if (stored.is<Ref::Unsupported>()) {
    if (!resume) return launch;
    return refuse("custom coding agent has no exact-resume adapter");
  }

  if (resume && stored.is<Ref::PendingIdentity>()) {
    return refuse(label + " session identity has not been captured yet");
  }
  return refuse("stored provider session does not match " + label);
}

}  // namespace morv_agent
