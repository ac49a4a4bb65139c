// The Pi runner.
#include "run_pi.hpp"

#include <fmt/format.h>

#include "cli_errors.hpp"
#include "foreground_process.hpp"
#include "morv_agent/launch_agent.hpp"
#include "morv_core/prefs.hpp"
#include "repo.hpp"

namespace morv_cli {

morv_core::Result<void> run_pi(const Console& console, const std::filesystem::path& cwd,
                               const std::filesystem::path& main_repo,
                               std::optional<std::string> branch,
                               std::optional<std::string> quick_base, bool dry_run) {
  const morv_agent::LaunchContext context{cwd, main_repo, std::move(branch), std::move(quick_base)};
  const morv_agent::LaunchSpec spec = morv_agent::launch_agent(morv_core::AppPrefs::defaults(),
                                                               morv_core::AgentKind::Pi{}, context);

  console.line(fmt::format("program  {}", spec.program));
  console.line(fmt::format("cwd      {}", show_path(spec.cwd)));
  for (const auto& [name, value] : spec.env) console.line(fmt::format("env {}={}", name, value));
  if (dry_run) return {};

  auto status = run_in_foreground(spec.program, spec.args, spec.cwd, spec.env);
  if (!status)
    return std::unexpected(from_os(status.error(), fmt::format("spawn {}", spec.program)));
  if (!status->success())
    return morv_core::fail(fmt::format("pi exited with {}", status->describe()));
  return {};
}

}  // namespace morv_cli
