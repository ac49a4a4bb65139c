// The launch description of one coding agent: what to run, with which
// arguments, where, and which environment variables we add on top of the
// inherited environment. Plain values: the caller owns the `LaunchSpec` it
// gets back and may extend it (lifecycle hooks, terminal variables) before
// starting the process.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "morv_core/agent_kind.hpp"

namespace morv_agent {

// One value per name; iteration order is unspecified, so nothing may
// depend on it (printing included).
using EnvMap = std::unordered_map<std::string, std::string>;

// Where and for what one launch happens, as the caller knows it.
struct LaunchContext {
  // The directory the agent works in (a git worktree or a directory
  // project's folder).
  std::filesystem::path worktree;
  // The project's main path.
  std::filesystem::path main_repo;
  std::optional<std::string> branch;
  std::optional<std::string> quick_base;
};

struct LaunchSpec {
  // Taken unchanged from the preferences or the custom command; not
  // resolved against PATH.
  std::string program;
  std::vector<std::string> args;
  // The context's worktree, byte for byte.
  std::filesystem::path cwd;
  morv_core::AgentKind kind;
  EnvMap env;
};

}  // namespace morv_agent
