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
#include <mutex>

#include "commands.hpp"
#include "log_target.hpp"
#include "morv_agent/launch_session.hpp"
#include "morv_core/log.hpp"
#include "morv_core/time.hpp"
#include "morv_git/branch.hpp"
#include "morv_runtime/codex_sessions.hpp"
#include "morv_runtime/codex_watcher.hpp"
#include "morv_runtime/lifecycle_hooks.hpp"
#include "morv_runtime/saved_session.hpp"
#include "start_flow.hpp"

namespace morv_runtime::start_flow {
namespace {

using morv_core::AgentKind;
using morv_core::PersistedTurnHint;
using morv_core::ProviderSessionRef;
using morv_core::SessionStatus;
using morv_core::TermSession;

// Records the failure as the instance's last error (ignoring a failing
// save: the failure itself is what the caller must see) and returns it.
std::unexpected<Error> launch_failure(Runtime& rt, const morv_core::AgentInstanceId& instance,
                                      bool started_before, const std::string& message) {
  (void)rt.store()->lock()->record_instance_launch_failure(instance, started_before, message);
  return std::unexpected(Error(message));
}

std::mutex observer_mutex;
SpawnObserver spawn_observer;  // guarded by observer_mutex

void notify_spawned(const morv_core::SessionId& id) {
  SpawnObserver observer;
  {
    std::lock_guard lock(observer_mutex);
    observer = spawn_observer;
  }
  if (observer) observer(id);
}

void remove_record(Runtime& rt, const morv_core::SessionId& session_id) {
  auto sessions = rt.sessions().lock();
  std::erase_if(*sessions, [&](const TermSession& s) { return s.session_id == session_id; });
}

}  // namespace

void set_spawn_observer(SpawnObserver observer) {
  std::lock_guard lock(observer_mutex);
  spawn_observer = std::move(observer);
}

Result<void> launch(Runtime& rt, Prepared p) {
  const auto& instance = p.instance;
  const auto& workspace = p.thread.workspace.path;
  const bool dry_run = env_switch(kDryRun);

  std::filesystem::path main_path;
  std::optional<std::string> quick_base;
  morv_core::AppPrefs prefs;
  {
    auto store = rt.store()->lock();
    const auto& projects = store->data().projects;
    auto it = std::find_if(
        projects.begin(), projects.end(),
        [&](const morv_core::Project& project) { return project.id == p.thread.project_id; });
    if (it == projects.end()) return morv_core::fail("project not found");
    main_path = it->main_path;
    quick_base = it->quick_base;
    prefs = store->data().prefs;
  }

  std::optional<std::string> branch = morv_git::branch::current_branch(workspace);

  if (p.resume && !dry_run && !provider_session_exists(instance.provider_ref, prefs)) {
    const auto& ref = instance.provider_ref;
    if (instance.last_turn == PersistedTurnHint::Idle &&
        (ref.is<ProviderSessionRef::Pi>() || ref.is<ProviderSessionRef::Claude>())) {
      // Nothing was said in it yet: start anew under the stored id.
      p.resume = false;
    } else {
      auto message =
          fmt::format("saved {} conversation is missing; refusing to create a silent replacement",
                      p.agent.label());
      return launch_failure(rt, instance.id, true, message);
    }
  }

  const auto session_id = morv_core::SessionId::random();
  morv_agent::LaunchContext context{workspace, main_path, branch, quick_base};
  auto built =
      morv_agent::launch_agent_session(prefs, p.agent, context, instance.provider_ref, p.resume);
  if (!built) return launch_failure(rt, instance.id, p.resume, built.error().text);
  morv_agent::LaunchSpec spec = std::move(*built);

  auto provider_event_path =
      rt.store()->lock()->instance_provider_event_path(instance.id, instance.generation);
  if (auto hooked = instrument_agent_lifecycle(spec, session_id, provider_event_path); !hooked) {
    return launch_failure(rt, instance.id, p.resume, hooked.error().message());
  }

  const bool pending_codex = instance.provider_ref.is<ProviderSessionRef::PendingIdentity>();
  KnownCodexIds known;
  if (pending_codex && !p.resume && !dry_run) {
    for (auto& meta : codex_sessions_since(std::nullopt)) known.insert(std::move(meta.id));
  }

  const std::string label = spec.kind.label();
  morv_core::log::info(kLogTarget, "starting coding agent in worktree",
                       {{"thread_id", p.thread.id.to_string()},
                        {"path", morv_core::path_text(workspace)},
                        {"program", spec.program},
                        {"agent", label}});

  rt.sessions().lock()->push_back(TermSession::make(workspace, spec.kind, session_id, instance.id,
                                                    p.thread.id, p.thread.project_id,
                                                    morv_core::now_utc()));
  if (dry_run) {
    morv_core::log::info(kLogTarget, "MORV_DRY_RUN_PI set \u2014 skipping process spawn");
  } else if (env_switch(kExternalTerminal)) {
    if (auto launched = Runtime::launch_external_terminal(spec, workspace); !launched) {
      remove_record(rt, session_id);
      return launch_failure(rt, instance.id, p.resume, launched.error().message());
    }
  } else {
    auto spawned = rt.pty()->spawn_in_user_shell(session_id, spec.program, spec.args,
                                                 workspace.native(), spec.env, 100, 32);
    if (!spawned) {
      remove_record(rt, session_id);
      return launch_failure(rt, instance.id, p.resume,
                            fmt::format("pty spawn: {}", spawned.error().message()));
    }
    notify_spawned(session_id);
  }

  if (pending_codex && !dry_run) {
    watch_codex_identity(rt.store(), instance.id, instance.generation, workspace, std::move(known));
  }

  TermSession record;
  {
    const auto now = morv_core::now_utc();
    auto sessions = rt.sessions().lock();
    std::erase_if(*sessions, [&](const TermSession& s) {
      return s.instance_id == instance.id && s.session_id != session_id;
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
  }
  rt.send_event(morv_core::event::SessionChanged{record});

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
