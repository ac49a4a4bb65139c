// Whether a coding agent still has a stored conversation on disk, checked
// before a resume. Each agent keeps its conversations as files under a root
// of its own; the check looks for a file whose name holds the conversation
// id. Reads directory listings only, keeps no state, logs nothing and never
// fails: every problem reads as "not found". Thread-safe.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "environment.hpp"
#include "morv_core/agent_binding.hpp"
#include "morv_core/prefs.hpp"

namespace morv_runtime {

struct SessionSearch {
  std::filesystem::path root;
  std::string text;
};

// Where to look and what to look for; none for a reference that has no
// stored conversation or when the root needs a home directory and there is
// none. Pi's root comes from "--session-dir" in its extra arguments, then
// PI_CODING_AGENT_SESSION_DIR, then ~/.pi/agent/sessions; Codex's from
// CODEX_HOME/sessions or ~/.codex/sessions; Claude Code's from
// CLAUDE_CONFIG_DIR/projects or ~/.claude/projects.
std::optional<SessionSearch> session_search_for(const morv_core::ProviderSessionRef& reference,
                                                const morv_core::AppPrefs& prefs,
                                                const morv_core::EnvLookup& env);

bool provider_session_exists(const morv_core::ProviderSessionRef& reference,
                             const morv_core::AppPrefs& prefs, const morv_core::EnvLookup& env);

// True when some entry below `directory` that is not a directory has a
// valid UTF-8 name containing `text`. Links are followed; each directory is
// entered once, so link cycles end.
bool tree_contains_session_id(const std::filesystem::path& directory, std::string_view text);

}  // namespace morv_runtime
