// The user's preferences, one set per state file: agent programs and their
// extra arguments, proxies handed to agents, the editor command. A plain
// value.
#pragma once

#include <string>
#include <vector>

namespace morv_core {

struct AppPrefs {
  std::string editor_cmd;
  std::string pi_bin = "pi";
  std::vector<std::string> pi_extra_args;
  std::string codex_bin = "codex";
  std::vector<std::string> codex_extra_args;
  std::string claude_bin = "claude";
  std::vector<std::string> claude_extra_args;
  // Empty or blank means no proxy.
  std::string http_proxy;
  std::string all_proxy;
  std::string no_proxy;
  bool default_start_pi_on_create = true;

  // The defaults, with `editor_cmd` from EDITOR when it is set and valid
  // UTF-8 (even when empty), else VISUAL by the same rule, else "zed". Reads
  // the environment on every call; a value-initialised AppPrefs has an
  // empty editor command instead.
  static AppPrefs defaults();

  bool operator==(const AppPrefs&) const = default;
};

}  // namespace morv_core
