// The Terminal-application launch and its detached fallback. Only the start
// and the exit status of `osascript` are observed; what Terminal then does
// with the command is not.
#include "external_terminal.hpp"

#include "detached_child.hpp"
#include "log_target.hpp"
#include "morv_core/log.hpp"
#include "morv_core/process.hpp"
#include "morv_core/utf8.hpp"

namespace morv_runtime {

std::string sh_quote(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += '\'';
  return out;
}

std::string terminal_command_line(const morv_agent::LaunchSpec& launch,
                                  const std::filesystem::path& working_dir) {
  std::string line = "cd " + sh_quote(morv_core::utf8_lossy(working_dir.native())) + " && ";
  bool first = true;
  for (const auto& [name, value] : launch.env) {
    if (!first) line += "; ";
    first = false;
    line += "export " + std::string(name) + "=" + sh_quote(value);
  }
  line += " && exec " + sh_quote(launch.program);
  for (const auto& arg : launch.args) line += " " + sh_quote(arg);
  return line;
}

std::string terminal_apple_script(std::string_view command_line) {
  std::string literal = "\"";
  for (char c : command_line) {
    if (c == '\\' || c == '"') literal += '\\';
    literal += c;
  }
  literal += '"';
  return "tell application \"Terminal\" to do script " + literal;
}

morv_core::Result<void> spawn_detached_pi(const morv_core::ProcessRunner& runner,
                                          const morv_agent::LaunchSpec& launch) {
  morv_core::ProcessRequest child;
  child.program = launch.program;
  child.args = launch.args;
  child.cwd = std::filesystem::path(launch.cwd);
  child.env.assign(launch.env.begin(), launch.env.end());
  child.stdout_to = child.stderr_to = morv_core::Output::Null;
  auto started = runner.start(child);
  if (!started) {
    return std::unexpected(
        morv_core::Error(started.error().error.message()).context("spawn " + launch.program));
  }
  collect_in_background(std::move(*started));
  return {};
}

morv_core::Result<void> launch_external_terminal(const morv_core::ProcessRunner& runner,
                                                 const morv_agent::LaunchSpec& launch,
                                                 const std::filesystem::path& working_dir) {
  morv_core::ProcessRequest osascript;
  osascript.program = "osascript";
  osascript.args = {"-e", terminal_apple_script(terminal_command_line(launch, working_dir))};
  osascript.stdin_from = morv_core::Input::Inherit;
  osascript.stdout_to = osascript.stderr_to = morv_core::Output::Inherit;
  auto started = runner.start(osascript);
  if (!started) {
    morv_core::log::warn(kLogTarget, "failed to launch Terminal.app",
                         {{"error", started.error().error.message()}});
    return spawn_detached_pi(runner, launch);
  }
  auto status = (*started)->wait();
  if (!status || !status->success()) {
    std::string st = status ? status->describe() : status.error().message();
    morv_core::log::warn(kLogTarget, "osascript non-zero; falling back to detached spawn",
                         {{"st", st}});
    return spawn_detached_pi(runner, launch);
  }
  return {};
}

}  // namespace morv_runtime
