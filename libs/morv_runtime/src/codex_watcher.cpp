// The Codex identity watcher thread and the start-time discovery of a
// pending Codex instance's conversation.
#include "codex_watcher.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <thread>
#include <utility>

#include "agent_events_ingest.hpp"
#include "log_target.hpp"
#include "morv_core/log.hpp"
#include "morv_core/thread_starter.hpp"

namespace morv_runtime {
namespace {

using morv_core::ProviderSessionRef;

// Whether a reference learned for this launch may still be stored.
bool still_pending(const morv_store::Store& store, const morv_core::AgentInstanceId& id,
                   std::uint64_t generation) {
  const auto* binding = store.instance(id);
  return binding != nullptr && binding->generation == generation &&
         binding->provider_ref.is<ProviderSessionRef::PendingIdentity>();
}

// Whether the launch failed at start, taking it back when it did.
bool took_back_failed_start(Guarded<morv_store::Store>& store,
                            const morv_core::AgentInstanceId& instance, std::uint64_t generation,
                            const CodexWatchOptions& options) {
  if (!options.take_failed_start) return false;
  auto locked = store.lock();
  if (!still_pending(*locked, instance, generation)) return false;
  std::optional<std::string> failed = options.take_failed_start();
  return failed && take_back_failed_codex_start(*locked, instance, generation, std::move(*failed));
}

void watch(const std::shared_ptr<Guarded<morv_store::Store>>& store,
           const morv_core::AgentInstanceId& instance, std::uint64_t generation,
           const std::filesystem::path& cwd, const KnownCodexIds& known,
           const CodexWatchOptions& options, morv_core::Timestamp floor) {
  for (unsigned poll = 0; poll < options.max_polls; ++poll) {
    if (!still_pending(*store->lock(), instance, generation)) return;

    const auto metas = codex_sessions_since(options.home, floor);
    if (auto id = single_new_session(metas, cwd, known)) {
      auto locked = store->lock();
      if (!still_pending(*locked, instance, generation)) return;
      if (auto saved = locked->set_instance_provider_ref(instance,
                                                         ProviderSessionRef::Codex{std::move(*id)});
          !saved) {
        morv_core::log::warn(
            kLogTarget, "capture Codex session id failed",
            {{"instance_id", instance.to_string()}, {"error", saved.error().message()}});
      }
      return;
    }
    if (took_back_failed_start(*store, instance, generation, options)) return;
    std::this_thread::sleep_for(options.interval);
  }
  morv_core::log::warn(kLogTarget, "Codex session id was not observed within 10 seconds",
                       {{"instance_id", instance.to_string()}});
}

}  // namespace

void FailedCodexStarts::note(const morv_core::SessionId& session, std::string message) {
  auto noted = noted_.lock();
  noted->emplace_back(session, std::move(message));
  if (noted->size() > kKept) noted->pop_front();
}

std::optional<std::string> FailedCodexStarts::take(const morv_core::SessionId& session) {
  auto noted = noted_.lock();
  auto it = std::find_if(noted->begin(), noted->end(),
                         [&](const auto& entry) { return entry.first == session; });
  if (it == noted->end()) return std::nullopt;
  std::string message = std::move(it->second);
  noted->erase(it);
  return message;
}

bool take_back_failed_codex_start(morv_store::Store& store,
                                  const morv_core::AgentInstanceId& instance,
                                  std::uint64_t generation, std::string message) {
  if (!still_pending(store, instance, generation)) return false;
  if (auto recorded = store.record_instance_launch_failure(instance, false, std::move(message));
      !recorded) {
    morv_core::log::warn(
        kLogTarget, "take back failed Codex start failed",
        {{"instance_id", instance.to_string()}, {"error", recorded.error().message()}});
    return false;
  }
  return true;
}

void discover_pending_codex_binding(Guarded<morv_store::Store>& store,
                                    const morv_core::AgentInstanceId& instance,
                                    const CodexHome& home) {
  ingest_provider_events(store);

  std::optional<morv_core::ThreadAgentBinding> record;
  if (const auto* binding = store.lock()->instance(instance)) record = *binding;
  if (!record || !record->started_once ||
      !record->provider_ref.is<ProviderSessionRef::PendingIdentity>() || !record->last_started_at) {
    return;
  }

  std::optional<std::filesystem::path> workspace;
  {
    auto locked = store.lock();
    if (const auto* thread = locked->thread(record->thread_id)) workspace = thread->workspace.path;
  }
  if (!workspace) return;

  const auto metas = codex_sessions_since(home, std::nullopt);
  auto id = session_started_near(metas, *workspace, *record->last_started_at);
  if (!id) return;

  auto locked = store.lock();
  if (!still_pending(*locked, instance, record->generation)) return;
  if (auto saved =
          locked->set_instance_provider_ref(instance, ProviderSessionRef::Codex{std::move(*id)});
      !saved) {
    morv_core::log::warn(
        kLogTarget, "persist discovered Codex session failed",
        {{"thread_id", record->thread_id.to_string()}, {"error", saved.error().message()}});
  }
}

void discover_pending_codex_bindings(Guarded<morv_store::Store>& store, const CodexHome& home) {
  std::vector<morv_core::AgentInstanceId> pending;
  {
    auto locked = store.lock();
    for (const auto& binding : locked->desired_open_bindings()) {
      if (binding.agent_kind.is<morv_core::AgentKind::Codex>() &&
          binding.provider_ref.is<ProviderSessionRef::PendingIdentity>()) {
        pending.push_back(binding.id);
      }
    }
  }
  for (const auto& id : pending) discover_pending_codex_binding(store, id, home);
}

void watch_codex_identity(std::shared_ptr<Guarded<morv_store::Store>> store,
                          const morv_core::AgentInstanceId& instance, std::uint64_t generation,
                          std::filesystem::path cwd, KnownCodexIds known,
                          CodexWatchOptions options) {
  const morv_core::Timestamp epoch{};
  const morv_core::Timestamp now = options.clock();
  const morv_core::Timestamp floor =
      now - epoch < std::chrono::seconds(5) ? epoch : now - std::chrono::seconds(5);
  auto started = morv_core::real_thread_starter()->start(
      fmt::format("morv-codex-session-{}", instance.to_string()),
      [store = std::move(store), instance, generation, cwd = std::move(cwd),
       known = std::move(known), options = std::move(options), floor]() mutable {
        {
          // The share of the store goes before `on_exit` reports the end.
          const auto held = std::move(store);
          watch(held, instance, generation, cwd, known, options, floor);
        }
        if (options.on_exit) options.on_exit();
      });
  // No thread: the instance stays pending and the start-time discovery
  // tries again at the next start.
  if (started) started->detach();
}

}  // namespace morv_runtime
