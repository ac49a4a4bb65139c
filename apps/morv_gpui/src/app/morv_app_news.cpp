// Whether a frame that only the repaint cadence made due has anything new
// to show. What changes and asks for a frame at once (the terminal's
// output, a finished action, an update status, input) never reaches this;
// what is looked at here changes without asking: a session that ended, a
// turn that started or finished, the state file replaced by another
// program, the runtime's records changed from its own threads, and a
// Settings request. A frame with none of them would draw what the last
// one drew and leave the state as it was, so the loop leaves it out.
#include "app/action_queue.hpp"
#include "app/morv_app.hpp"
#include "app/settings_request.hpp"
#include "morv_runtime/runtime.hpp"

namespace morv_native {

void MorvApp::read_turn_activities(const morv_core::RuntimeSnapshot& snapshot,
                                   TurnActivities& out) const {
  out.clear();
  for (const auto& ps : snapshot.projects) {
    for (const auto& session : ps.sessions) {
      if (!session.status.is<morv_core::SessionStatus::Running>()) continue;
      out.add(session.session_id, runtime->pty()->turn_activity(session.session_id));
    }
  }
}

bool MorvApp::first_steps_wait() const {
  // The worker changes the runtime's records before its completion comes.
  return !pending.empty() || completion_rx->ready() > 0 || !failed_starts.empty() ||
         settings_request.raised();
}

bool MorvApp::has_news() {
  if (first_steps_wait()) return true;
  // The frame's own first steps: what ended is marked so, and a replaced
  // state file is to be read again.
  runtime->reap_sessions();
  if (runtime->state_file_changed()) return true;
  // Records whose version stayed are the frame's; else a snapshot tells.
  const std::uint64_t records = runtime->records_version();
  if (records != records_seen_) {
    runtime->snapshot_into(news_snapshot_);
    if (news_snapshot_ != frame_snapshot_) return true;
    records_seen_ = records;
  }
  read_turn_activities(frame_snapshot_, news_activities_);
  return news_activities_ != frame_activities_;
}

}  // namespace morv_native
