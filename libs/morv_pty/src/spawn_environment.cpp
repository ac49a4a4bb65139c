// Terminal variables of a new session.
#include "spawn_environment.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#ifndef MORV_VERSION
#define MORV_VERSION "0.0.0"
#endif

extern char** environ;

namespace morv_pty {
namespace {

constexpr std::array<std::string_view, 6> kRemoved = {
    "ITERM_PROFILE", "ITERM_SESSION_ID", "LC_TERMINAL", "LC_TERMINAL_VERSION", "TERM_SESSION_ID",
    "NO_COLOR"};

std::string_view name_of(std::string_view entry) { return entry.substr(0, entry.find('=')); }

class EnvBuilder {
 public:
  explicit EnvBuilder(const std::vector<std::string>& inherited) {
    for (const std::string& entry : inherited) {
      if (entry.find('=') == std::string::npos) continue;
      set(std::string(name_of(entry)), entry.substr(entry.find('=') + 1));
    }
  }
  void set(const std::string& name, const std::string& value) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const std::string& e) { return name_of(e) == name; });
    std::string entry = name + "=" + value;
    if (it == entries_.end()) {
      entries_.push_back(std::move(entry));
    } else {
      *it = std::move(entry);
    }
  }
  void remove(std::string_view name) {
    std::erase_if(entries_, [&](const std::string& e) { return name_of(e) == name; });
  }
  std::vector<std::string> take() { return std::move(entries_); }

 private:
  std::vector<std::string> entries_;
};

}  // namespace

std::vector<std::string> spawn_environment(
    const std::vector<std::string>& inherited,
    const std::unordered_map<std::string, std::string>& additions, const TerminalTheme& theme) {
  EnvBuilder env(inherited);
  for (const auto& [name, value] : additions) env.set(name, value);
  for (std::string_view name : kRemoved) env.remove(name);
  env.set("TERM", "xterm-256color");
  env.set("COLORTERM", "truecolor");
  env.set("COLORFGBG", colorfgbg(theme.background));
  env.set("TERM_PROGRAM", "Morv");
  env.set("TERM_PROGRAM_VERSION", MORV_VERSION);
  return env.take();
}

std::vector<std::string> current_environment() {
  std::vector<std::string> out;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) out.emplace_back(*e);
  return out;
}

std::string environment_value(const std::vector<std::string>& env, const std::string& name) {
  for (const std::string& entry : env) {
    if (name_of(entry) == name) return entry.substr(name.size() + 1);
  }
  return {};
}

}  // namespace morv_pty
