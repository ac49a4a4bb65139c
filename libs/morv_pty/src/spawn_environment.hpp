// The environment a session's program starts with: the inherited one, the
// caller's additions on top, the outer terminal's own variables removed and
// this terminal's variables set. Pure.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "morv_core/environment.hpp"
#include "morv_pty/terminal_theme.hpp"

namespace morv_pty {

// `inherited` and the result are "NAME=value" entries; inherited order is
// kept, new names follow.
std::vector<std::string> spawn_environment(
    const std::vector<std::string>& inherited,
    const std::unordered_map<std::string, std::string>& additions, const TerminalTheme& theme);

using morv_core::current_environment;

// The value of `name` in "NAME=value" entries, empty when absent.
inline std::string environment_value(const std::vector<std::string>& env, const std::string& name) {
  return std::string(morv_core::environment_entry(env, name).value_or(""));
}

}  // namespace morv_pty
