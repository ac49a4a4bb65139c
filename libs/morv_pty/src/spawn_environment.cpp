// Terminal variables of a new session.
#include "spawn_environment.hpp"

#include <array>
#include <string_view>

#ifndef MORV_VERSION
#define MORV_VERSION "0.0.0"
#endif

namespace morv_pty {
namespace {

constexpr std::array<std::string_view, 6> kRemoved = {"ITERM_PROFILE",   "ITERM_SESSION_ID",
                                                      "LC_TERMINAL",     "LC_TERMINAL_VERSION",
                                                      "TERM_SESSION_ID", "NO_COLOR"};

}  // namespace

std::vector<std::string> spawn_environment(
    const std::vector<std::string>& inherited,
    const std::unordered_map<std::string, std::string>& additions, const TerminalTheme& theme) {
  const morv_core::EnvOverlay overlay(additions.begin(), additions.end());
  std::vector<std::string> env = morv_core::overlay_environment(inherited, overlay);
  for (std::string_view name : kRemoved) morv_core::remove_environment_entry(env, name);
  morv_core::set_environment_entry(env, "TERM", "xterm-256color");
  morv_core::set_environment_entry(env, "COLORTERM", "truecolor");
  morv_core::set_environment_entry(env, "COLORFGBG", colorfgbg(theme.background));
  morv_core::set_environment_entry(env, "TERM_PROGRAM", "Morv");
  morv_core::set_environment_entry(env, "TERM_PROGRAM_VERSION", MORV_VERSION);
  return env;
}

}  // namespace morv_pty
