// Finding the members of a terminal session on macOS: every process the
// kernel lists, with its session from getsid(2) and its group and state from
// its BSD record; zombies are skipped.
#include <libproc.h>
#include <sys/proc.h>
#include <sys/proc_info.h>
#include <unistd.h>

#include <algorithm>

#include "pty_process.hpp"

namespace morv_pty {

std::vector<pid_t> session_process_groups(pid_t sid) {
  std::vector<pid_t> groups;
  if (sid <= 0) return groups;
  const int estimate = ::proc_listallpids(nullptr, 0);
  if (estimate <= 0) return groups;
  std::vector<pid_t> pids(static_cast<std::size_t>(estimate) + 64);
  const int count = ::proc_listallpids(pids.data(), static_cast<int>(pids.size() * sizeof(pid_t)));
  for (int i = 0; i < count; ++i) {
    const pid_t pid = pids[static_cast<std::size_t>(i)];
    if (pid <= 0 || ::getsid(pid) != sid) continue;
    proc_bsdinfo info{};
    if (::proc_pidinfo(pid, PROC_PIDTBSDINFO, 0, &info, sizeof info) != sizeof info) continue;
    if (info.pbi_status == SZOMB) continue;
    const auto group = static_cast<pid_t>(info.pbi_pgid);
    if (std::find(groups.begin(), groups.end(), group) == groups.end()) groups.push_back(group);
  }
  return groups;
}

}  // namespace morv_pty
