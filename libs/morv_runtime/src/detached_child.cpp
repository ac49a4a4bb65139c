#include "detached_child.hpp"

#include "log_target.hpp"
#include "morv_core/log.hpp"

namespace morv_runtime {

void collect_in_background(std::unique_ptr<morv_core::StartedProcess> process) {
  const pid_t pid = process->pid();
  if (auto waiting = morv_core::wait_in_background(std::move(process)); !waiting) {
    morv_core::log::warn(kLogTarget, "failed to start a thread to collect a child",
                         {{"pid", std::to_string(pid)}, {"error", waiting.error().message()}});
  }
}

}  // namespace morv_runtime
