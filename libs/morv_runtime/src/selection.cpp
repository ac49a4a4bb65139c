// Selecting a thread: the persisted last selection and the in-memory one.
#include "runtime_core.hpp"

namespace morv_runtime {

Result<void> RuntimeCore::select_thread(morv_core::ThreadId thread) {
  // Through the store's own change, so a file another program saved since
  // is re-read first instead of being overwritten with this copy.
  if (auto saved = store_->lock()->set_last_selected_thread(thread); !saved) {
    return std::unexpected(Error::from(saved.error()));
  }
  return select_thread_memory(thread);
}

Result<void> RuntimeCore::select_thread_memory(morv_core::ThreadId id) {
  auto thread = this->thread(id);
  if (!thread) return std::unexpected(thread.error());
  std::optional<morv_core::SessionId> running;
  {
    auto sessions = sessions_.lock();
    for (const auto& session : *sessions) {
      if (session.thread_id == id && session.status.is<morv_core::SessionStatus::Running>()) {
        running = session.session_id;
        break;
      }
    }
  }
  auto selection = selection_.lock();
  selection->workspace_path = thread->workspace.path;
  selection->project_id = thread->project_id;
  selection->thread_id = thread->id;
  selection->session_id = running;
  return {};
}

}  // namespace morv_runtime
