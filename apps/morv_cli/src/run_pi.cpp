// The Pi runner.
#include "run_pi.hpp"

#include <fmt/format.h>

#include "cli_errors.hpp"
#include "morv_agent/launch_agent.hpp"
#include "morv_core/paths.hpp"
#include "morv_core/prefs.hpp"
#include "morv_core/process.hpp"
#include "repo.hpp"

namespace morv_cli {

morv_core::Result<void> run_pi(const Console& console, const std::filesystem::path& cwd,
                               const std::filesystem::path& main_repo,
                               std::optional<std::string> branch,
                               std::optional<std::string> quick_base, bool dry_run) {
  const morv_agent::LaunchContext context{cwd, main_repo, std::move(branch), std::move(quick_base)};
  const morv_agent::LaunchSpec launch = morv_agent::launch_agent(
      morv_core::AppPrefs::defaults(), morv_core::AgentKind::Pi{}, context);

  console.line(fmt::format("program  {}", launch.program));
  console.line(fmt::format("cwd      {}", morv_core::path_text(launch.cwd)));
  for (const auto& [name, value] : launch.env) console.line(fmt::format("env {}={}", name, value));
  if (dry_run) return {};

  // In the foreground of the tool's own terminal, waited for without a
  // time-out; no signal handling of our own, so an interrupt from the
  // terminal reaches Pi and the tool alike.
  morv_core::ProcessRequest process;
  process.program = launch.program;
  process.args = launch.args;
  process.env.assign(launch.env.begin(), launch.env.end());
  if (!launch.cwd.empty()) process.cwd = launch.cwd;
  process.stdin_from = morv_core::Input::Inherit;
  process.stdout_to = morv_core::Output::Inherit;
  process.stderr_to = morv_core::Output::Inherit;
  auto started = morv_core::real_process_runner().start(process);
  if (!started)
    return std::unexpected(from_os(started.error().error, fmt::format("spawn {}", launch.program)));
  auto status = (*started)->wait();
  if (!status)
    return std::unexpected(from_os(status.error(), fmt::format("spawn {}", launch.program)));
  if (!status->success())
    return morv_core::fail(fmt::format("pi exited with {}", status->describe()));
  return {};
}

}  // namespace morv_cli
