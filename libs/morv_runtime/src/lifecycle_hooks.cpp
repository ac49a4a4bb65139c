// Hook arguments and files of an agent launch: what each agent kind is told
// to run, and the files those hooks report into.
#include "lifecycle_hooks.hpp"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "agent_events.hpp"
#include "external_terminal.hpp"
#include "lifecycle_hooks_platform.hpp"
#include "morv_core/agent_file.hpp"
#include "morv_core/durable_write.hpp"
#include "morv_core/utf8.hpp"

namespace morv_runtime {
namespace {

constexpr std::string_view kPiExtension =
    R"ts(// Morv lifecycle extension: tells Morv when this Pi agent is working and
// when it has finished, through the files Morv named in the environment.
import { writeFileSync } from "node:fs";

// Each record carries the time of writing in nanoseconds since the epoch,
// rising within this process, so that a turn over within a millisecond
// still leaves a record unlike the one before it: Morv acts only on changed
// content.
const origin = BigInt(Date.now()) * 1000000n - process.hrtime.bigint();

function report(state) {
  const record = `${state} ${origin + process.hrtime.bigint()}`;
  for (const name of ["MORV_AGENT_ACTIVITY_FILE", "MORV_AGENT_TURN_EVENT_FILE"]) {
    const path = process.env[name];
    if (!path) continue;
    try {
      writeFileSync(path, record, "utf8");
    } catch {
      // Morv's bookkeeping must never disturb the agent.
    }
  }
}

export default function (pi) {
  pi.on("agent_start", async () => {
    report("working");
  });
  // Not "agent_end": an automatic retry or a compaction can follow it.
  // "agent_settled" is where Pi waits for the next prompt.
  pi.on("agent_settled", async () => {
    report("finished");
  });
}
)ts";

std::string dump_compact(const nlohmann::json& doc) {
  // Keys come out in ascending byte order (nlohmann::json keeps a sorted
  // map); "/" is not escaped.
  return doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

morv_core::Error os_error(const std::filesystem::path& path, const std::error_code& ec) {
  return morv_core::Error(fmt::format("{}: {}", path.native(), ec.message()));
}

morv_core::Result<std::string> executable_text(const HookHost& host) {
  if (host.executable) return morv_core::utf8_lossy(host.executable->native());
  auto exe = platform::running_executable_path();
  if (!exe) {
    return std::unexpected(
        morv_core::Error(exe.error().message()).context("resolve Morv executable"));
  }
  return morv_core::utf8_lossy(exe->native());
}

// The extension is replaced, never written in place: an agent may have left
// a FIFO or a link at its path, and a Pi starting beside us must never read
// a half-written module.
morv_core::Result<void> ensure_pi_extension(const std::filesystem::path& path) {
  const auto existing =
      morv_core::read_agent_file(path, kPiExtension.size(), morv_core::FinalLink::Refuse);
  if (existing && *existing == kPiExtension) return {};
  if (auto written = morv_core::write_file_durably(path, kPiExtension); !written) {
    return std::unexpected(os_error(path, written.error()).context("write Pi lifecycle extension"));
  }
  return {};
}

}  // namespace

std::string_view pi_lifecycle_extension() { return kPiExtension; }

std::string codex_notify_value(std::string_view executable) {
  const nlohmann::json command = {std::string(executable), "--agent-event", "finished"};
  return "notify=" + dump_compact(command);
}

std::string claude_hook_settings(std::string_view executable) {
  const std::string quoted = sh_quote(executable);
  const auto entry = [&](std::string_view word) {
    nlohmann::json hook = {{"command", fmt::format("{} --agent-event {}", quoted, word)},
                           {"timeout", 2},
                           {"type", "command"}};
    return nlohmann::json::array({{{"hooks", nlohmann::json::array({hook})}}});
  };
  nlohmann::json hooks = nlohmann::json::object();
  hooks["Stop"] = entry("finished");
  hooks["StopFailure"] = entry("failed");
  hooks["UserPromptSubmit"] = entry("working");
  return dump_compact({{"hooks", hooks}});
}

HookHost system_hook_host() { return HookHost{morv_core::process_env(), std::nullopt}; }

morv_core::Result<void> instrument_agent_lifecycle(
    morv_agent::LaunchSpec& launch, const morv_core::SessionId& session_id,
    const std::optional<std::filesystem::path>& provider_event_path, const HookHost& host) {
  auto dir = agent_activity_directory(host.env);
  if (!dir) return std::unexpected(dir.error());

  const std::filesystem::path activity = *dir / (session_id.to_string() + ".state");
  if (auto ec = overwrite_agent_file(activity, "idle")) {
    return std::unexpected(os_error(activity, ec).context("initialize agent activity state"));
  }
  launch.env["MORV_AGENT_ACTIVITY_FILE"] = morv_core::utf8_lossy(activity.native());

  if (provider_event_path) {
    if (provider_event_path->has_parent_path()) {
      std::error_code ec;
      std::filesystem::create_directories(provider_event_path->parent_path(), ec);
      if (ec) {
        return std::unexpected(os_error(provider_event_path->parent_path(), ec)
                                   .context("create provider event directory"));
      }
    }
    std::filesystem::path turn = *provider_event_path;
    turn.replace_extension("turn");
    launch.env["MORV_AGENT_PROVIDER_EVENT_FILE"] =
        morv_core::utf8_lossy(provider_event_path->native());
    launch.env["MORV_AGENT_TURN_EVENT_FILE"] = morv_core::utf8_lossy(turn.native());
  }

  if (launch.kind.is<morv_core::AgentKind::Pi>()) {
    const std::filesystem::path extension = *dir / kPiLifecycleExtensionName;
    if (auto written = ensure_pi_extension(extension); !written) return written;
    launch.args.push_back("--extension");
    launch.args.push_back(morv_core::utf8_lossy(extension.native()));
  } else if (launch.kind.is<morv_core::AgentKind::Codex>()) {
    auto exe = executable_text(host);
    if (!exe) return std::unexpected(exe.error());
    launch.args.push_back("--config");
    launch.args.push_back(codex_notify_value(*exe));
  } else if (launch.kind.is<morv_core::AgentKind::Claude>()) {
    auto exe = executable_text(host);
    if (!exe) return std::unexpected(exe.error());
    launch.args.push_back("--settings");
    launch.args.push_back(claude_hook_settings(*exe));
  }
  return {};
}

}  // namespace morv_runtime
