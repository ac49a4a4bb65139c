// Launching a prepared agent instance: project values, branch, the
// saved-conversation check, launch description and hooks, the process (in
// the embedded terminal, the external terminal, or not at all for a dry
// run), the Codex identity watcher, the session record, selection and
// events.
//
// The session record is appended before the process starts. An agent that
// ends at once can be reaped by the UI thread right after the spawn; were
// its record appended only afterwards, the reap would find nothing to mark
// and the record would stay `Running` for a process that is gone. With the
// record in place first, the reap marks it `Exited`. A launch that fails
// takes its record out again, and the earlier records of the instance are
// dropped only once the launch has succeeded.
#include <fmt/format.h>

#include <algorithm>

#include "codex_sessions.hpp"
#include "codex_watcher.hpp"
#include "commands.hpp"
#include "external_terminal.hpp"
#include "lifecycle_hooks.hpp"
#include "log_target.hpp"
#include "morv_agent/launch_session.hpp"
#include "morv_core/log.hpp"
#include "morv_core/time.hpp"
#include "morv_git/branch.hpp"
#include "saved_session.hpp"
#include "start_flow.hpp"

namespace morv_runtime::start_flow {
namespace {

using morv_core::AgentKind;
using morv_core::PersistedTurnHint;
using morv_core::ProviderSessionRef;
using morv_core::SessionStatus;
using morv_core::TermSession;

bool switch_on(const RuntimeCore& rt, const char* name) { return rt.deps().env(name).has_value(); }

// Records the failure as the instance's last error (ignoring a failing
// save: the failure itself is what the caller must see) and returns it.
std::unexpected<Error> launch_failure(RuntimeCore& rt, const morv_core::AgentInstanceId& instance,
                                      bool started_before, const std::string& message) {
  (void)rt.store()->lock()->record_instance_launch_failure(instance, started_before, message);
  return std::unexpected(Error(message));
}

void remove_record(RuntimeCore& rt, const morv_core::SessionId& session_id) {
  auto sessions = rt.sessions().lock();
  std::erase_if(*sessions, [&](const TermSession& s) { return s.session_id == session_id; });
}

// What the launch takes from the store, read under one lock hold.
struct ProjectValues {
  std::filesystem::path main_path;
  std::optional<std::string> quick_base;
  morv_core::AppPrefs prefs;
};

Result<ProjectValues> project_values(RuntimeCore& rt, const Prepared& p) {
  auto store = rt.store()->lock();
  const auto* project = store->project(p.thread.project_id);
  if (project == nullptr) return morv_core::fail("project not found");
  return ProjectValues{project->main_path, project->quick_base, store->data().prefs};
}

// A resume needs the saved conversation: one that is missing is only
// replaced when nothing was said in it yet (it then starts anew under the
// stored id).
Result<void> check_saved_conversation(RuntimeCore& rt, Prepared& p,
                                      const morv_core::AppPrefs& prefs) {
  const auto& instance = p.instance;
  if (!p.resume || provider_session_exists(instance.provider_ref, prefs, rt.deps().env)) return {};
  const auto& ref = instance.provider_ref;
  if (instance.last_turn == PersistedTurnHint::Idle &&
      (ref.is<ProviderSessionRef::Pi>() || ref.is<ProviderSessionRef::Claude>())) {
    p.resume = false;
    return {};
  }
  auto message = fmt::format(
      "saved {} conversation is missing; refusing to create a silent replacement", p.agent.label());
  return launch_failure(rt, instance.id, true, message);
}

// The launch description with the lifecycle hooks added.
Result<morv_agent::LaunchSpec> describe_launch(RuntimeCore& rt, const Prepared& p,
                                               const ProjectValues& values,
                                               const morv_core::SessionId& session_id) {
  const auto& instance = p.instance;
  const auto& workspace = p.thread.workspace.path;
  std::optional<std::string> branch = morv_git::branch::current_branch(workspace);
  morv_agent::LaunchContext context{workspace, values.main_path, branch, values.quick_base};
  auto built = morv_agent::launch_agent_session(values.prefs, p.agent, context,
                                                instance.provider_ref, p.resume);
  if (!built) return launch_failure(rt, instance.id, p.resume, built.error().text);
  morv_agent::LaunchSpec described = std::move(*built);

  auto provider_event_path =
      rt.store()->lock()->instance_provider_event_path(instance.id, instance.generation);
  if (auto hooked =
          instrument_agent_lifecycle(described, session_id, provider_event_path, rt.deps().hooks);
      !hooked) {
    return launch_failure(rt, instance.id, p.resume, hooked.error().message());
  }
  return described;
}

// Appends the session record, then starts the process where the switches
// say: nowhere (dry run), the external terminal, or the embedded one.
Result<void> start_process(RuntimeCore& rt, const Prepared& p,
                           const morv_agent::LaunchSpec& described,
                           const morv_core::SessionId& session_id, bool dry_run) {
  const auto& instance = p.instance;
  const auto& workspace = p.thread.workspace.path;
  rt.sessions().lock()->push_back(TermSession::make(workspace, described.kind, session_id,
                                                    instance.id, p.thread.id, p.thread.project_id,
                                                    rt.deps().clock()));
  if (dry_run) {
    morv_core::log::info(kLogTarget, "MORV_DRY_RUN_PI set \u2014 skipping process spawn");
  } else if (switch_on(rt, kExternalTerminal)) {
    if (auto launched = launch_external_terminal(*rt.deps().processes, described, workspace);
        !launched) {
      remove_record(rt, session_id);
      return launch_failure(rt, instance.id, p.resume, launched.error().message());
    }
  } else {
    auto spawned = rt.pty()->spawn_in_user_shell(session_id, described.program, described.args,
                                                 workspace.native(), described.env, 100, 32);
    if (!spawned) {
      remove_record(rt, session_id);
      return launch_failure(rt, instance.id, p.resume,
                            fmt::format("pty spawn: {}", spawned.error().message()));
    }
    if (rt.deps().after_spawn) rt.deps().after_spawn(session_id);
  }
  return {};
}

// Drops the instance's earlier records and dates the new one; a record
// already reaped keeps its end.
TermSession settle_record(RuntimeCore& rt, const morv_core::AgentInstanceId& instance,
                          const morv_core::SessionId& session_id) {
  TermSession record;
  const auto now = rt.deps().clock();
  auto sessions = rt.sessions().lock();
  std::erase_if(*sessions, [&](const TermSession& s) {
    return s.instance_id == instance && s.session_id != session_id;
  });
  auto it = std::find_if(sessions->begin(), sessions->end(),
                         [&](const TermSession& s) { return s.session_id == session_id; });
  if (it != sessions->end()) {
    if (it->status.is<SessionStatus::Running>()) {
      it->started_at = now;
      it->ended_at = now;
    } else {
      // Already reaped: the agent ended before we got here.
      it->started_at = std::min(now, it->ended_at);
    }
    record = *it;
  }
  return record;
}

}  // namespace

Result<void> launch(RuntimeCore& rt, Prepared p) {
  const auto& instance = p.instance;
  const auto& workspace = p.thread.workspace.path;
  const bool dry_run = switch_on(rt, kDryRun);

  auto values = project_values(rt, p);
  if (!values) return std::unexpected(values.error());
  if (!dry_run) {
    if (auto checked = check_saved_conversation(rt, p, values->prefs); !checked) return checked;
  }

  const auto session_id = morv_core::SessionId::random();
  auto described = describe_launch(rt, p, *values, session_id);
  if (!described) return std::unexpected(described.error());

  const bool pending_codex = instance.provider_ref.is<ProviderSessionRef::PendingIdentity>();
  const auto codex = codex_home(rt.deps().env);
  KnownCodexIds known;
  if (pending_codex && !p.resume && !dry_run) {
    for (auto& meta : codex_sessions_since(codex, std::nullopt)) known.insert(std::move(meta.id));
  }

  const std::string label = described->kind.label();
  morv_core::log::info(kLogTarget, "starting coding agent in worktree",
                       {{"thread_id", p.thread.id.to_string()},
                        {"path", morv_core::path_text(workspace)},
                        {"program", described->program},
                        {"agent", label}});
  if (auto started = start_process(rt, p, *described, session_id, dry_run); !started)
    return started;

  if (pending_codex && !dry_run) {
    CodexWatchOptions options;
    options.home = codex;
    options.clock = rt.deps().clock;
    options.take_failed_start = [failed = rt.failed_codex_starts(), session_id] {
      return failed->take(session_id);
    };
    watch_codex_identity(rt.store(), instance.id, instance.generation, workspace, std::move(known),
                         std::move(options));
  }

  rt.send_event(morv_core::event::SessionChanged{settle_record(rt, instance.id, session_id)});
  if (p.select) {
    if (auto selected = rt.select_thread(p.thread.id); !selected) return selected;
  }
  rt.emit_projects_changed();
  rt.send_event(morv_core::event::Notice{
      fmt::format("{} {} in thread", label, p.resume ? "resumed" : "started"),
      morv_core::event::kNoticeConfirmation});
  return {};
}

}  // namespace morv_runtime::start_flow
