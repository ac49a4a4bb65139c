// Process-group liveness on macOS: any member kill(2) can reach.
#if defined(__APPLE__)
#include <signal.h>

#include <cerrno>

#include "pty_process.hpp"

namespace morv_pty {

bool process_group_alive(pid_t pgid) {
  if (pgid <= 0) return false;
  return ::kill(-pgid, 0) == 0 || errno == EPERM;
}

}  // namespace morv_pty
#endif
