// The launch description of an agent instance with its conversation: the
// arguments that start a conversation under a known identity or resume the
// stored one, refusing every combination that would silently start a
// different conversation than the stored one. Pure and thread-safe.
#pragma once

#include <expected>
#include <string>

#include "morv_agent/launch_spec.hpp"
#include "morv_core/agent_binding.hpp"
#include "morv_core/agent_kind.hpp"
#include "morv_core/prefs.hpp"

namespace morv_agent {

// A refused launch. There is no kind: the text is all the caller records
// and shows.
struct LaunchError {
  std::string text;
  const std::string& message() const { return text; }
  bool operator==(const LaunchError&) const = default;
};

// `launch_agent`, then the session arguments after the extra arguments:
// - Pi with a Pi reference: "--session-id" <id> (resume or not);
// - Claude Code with a Claude reference: "--session-id" <id>, or "--resume"
//   <id> when resuming;
// - Codex pending, not resuming: nothing (Codex picks the id itself);
// - Codex with a Codex reference, resuming: "resume" "--cd" <worktree> <id>;
// - a custom command with Unsupported, not resuming: nothing.
// Errors: "{label} session identity has not been captured yet" (a pending
// reference and resume), "custom coding agent has no exact-resume adapter"
// (custom, resume), "stored provider session does not match {label}"
// (every other pair).
[[nodiscard]] std::expected<LaunchSpec, LaunchError> launch_agent_session(
    const morv_core::AppPrefs& prefs, const morv_core::AgentKind& kind,
    const LaunchContext& context, const morv_core::ProviderSessionRef& stored, bool resume);

}  // namespace morv_agent
