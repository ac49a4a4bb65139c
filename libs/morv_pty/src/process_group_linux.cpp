// Process-group liveness on Linux: kill(2) also reaches zombies, which an
// orphaned member stays until whoever adopted it reaps it, so members are
// looked up in /proc and zombies skipped.
#if defined(__linux__)
#include <dirent.h>
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pty_process.hpp"

namespace morv_pty {
namespace {

// Reads "pid (comm) S ppid pgrp ..." and gives the state and group.
bool read_stat(const char* pid_dir, char& state, long& pgrp) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%s/stat", pid_dir);
  FILE* f = std::fopen(path, "re");
  if (f == nullptr) return false;
  char buf[512];
  const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  buf[n] = '\0';
  const char* close = std::strrchr(buf, ')');
  if (close == nullptr) return false;
  long ppid = 0;
  return std::sscanf(close + 1, " %c %ld %ld", &state, &ppid, &pgrp) == 3;
}

}  // namespace

bool process_group_alive(pid_t pgid) {
  if (pgid <= 0) return false;
  if (::kill(-pgid, 0) != 0 && errno == ESRCH) return false;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return true;
  bool alive = false;
  while (dirent* entry = ::readdir(proc)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    char state = 0;
    long pgrp = 0;
    if (read_stat(entry->d_name, state, pgrp) && pgrp == pgid && state != 'Z' && state != 'X') {
      alive = true;
      break;
    }
  }
  ::closedir(proc);
  return alive;
}

}  // namespace morv_pty
#endif
