// The start-up request: bring every project up to date with the disk, take
// in what the agents reported while the program was not running, and
// restore the agent instances that should run again. Only instances that
// can resume their conversation come back, and of those only the last
// selected thread's and the ones that were working, so a restart does not
// wake every agent ever opened. Restores never change the selection; the
// last selected thread is selected again in memory only at the end.
// Problems are logged or noticed and passed over. A project whose
// directory the user deleted is only logged; any other failed refresh (git
// missing leaves every git project unlisted, git may refuse a repository)
// also fails the request once everything else is done, so that the desktop
// program tells the user.
#include <fmt/format.h>

#include <algorithm>

#include "agent_events_ingest.hpp"
#include "codex_watcher.hpp"
#include "log_target.hpp"
#include "morv_core/log.hpp"
#include "runtime_core.hpp"

namespace morv_runtime {

Result<void> RuntimeCore::bootstrap() {
  using morv_core::PersistedTurnHint;
  using morv_core::ProviderSessionRef;
  using morv_core::ThreadAgentBinding;

  const std::vector<morv_core::Project> projects = store_->lock()->data().projects;
  const Result<void> refreshed = refresh_projects(projects, "refresh on bootstrap failed");

  ingest_provider_events(*store_);
  ingest_turn_events(*store_);
  discover_pending_codex_bindings(*store_, codex_home(deps_.env));

  std::optional<morv_core::ThreadId> last_selected = store_->lock()->data().last_selected_thread_id;
  std::vector<ThreadAgentBinding> open = store_->lock()->desired_open_bindings();

  std::erase_if(open, [&](const ThreadAgentBinding& binding) {
    if (binding.provider_ref.is<ProviderSessionRef::Unsupported>()) return true;
    return binding.thread_id != last_selected && binding.last_turn != PersistedTurnHint::Working;
  });
  std::stable_sort(open.begin(), open.end(),
                   [&](const ThreadAgentBinding& a, const ThreadAgentBinding& b) {
                     return (a.thread_id == last_selected) && !(b.thread_id == last_selected);
                   });

  for (const auto& binding : open) {
    if (!thread(binding.thread_id)) continue;
    auto started = start_agent_instance(binding.id, {.fresh = false, .select = false});
    if (started) continue;
    const std::string label = binding.agent_kind.label();
    const std::string& error = started.error().message();
    morv_core::log::warn(
        kLogTarget, "restore coding-agent session failed",
        {{"thread_id", binding.thread_id.to_string()}, {"agent", label}, {"error", error}});
    auto thread = this->thread(binding.thread_id);
    send_event(morv_core::event::Notice{fmt::format("Could not restore {} for {}: {}", label,
                                                    thread ? thread->title : "thread", error),
                                        morv_core::event::kNoticeFailure});
  }

  if (last_selected) {
    if (auto selected = select_thread_memory(*last_selected); !selected) {
      morv_core::log::warn(
          kLogTarget, "restore selected thread failed",
          {{"thread_id", last_selected->to_string()}, {"error", selected.error().message()}});
    }
  }
  emit_projects_changed();
  return refreshed;
}

}  // namespace morv_runtime
