// Finding the members of a terminal session on Linux: /proc lists every
// process with its group and session. Zombies are skipped: kill(2) still
// reaches them, but they are gone for all purposes and stay until whoever
// adopted them reaps them.
#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "pty_process.hpp"

namespace morv_pty {
namespace {

// Reads "pid (comm) S ppid pgrp session ..." and gives state, group and
// session.
bool read_stat(const char* pid_dir, char& state, long& pgrp, long& session) {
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
  return std::sscanf(close + 1, " %c %ld %ld %ld", &state, &ppid, &pgrp, &session) == 4;
}

}  // namespace

std::vector<pid_t> session_process_groups(pid_t sid) {
  std::vector<pid_t> groups;
  if (sid <= 0) return groups;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return groups;
  while (dirent* entry = ::readdir(proc)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    char state = 0;
    long pgrp = 0;
    long session = 0;
    if (!read_stat(entry->d_name, state, pgrp, session)) continue;
    if (session != sid || state == 'Z' || state == 'X') continue;
    const auto group = static_cast<pid_t>(pgrp);
    if (std::find(groups.begin(), groups.end(), group) == groups.end()) groups.push_back(group);
  }
  ::closedir(proc);
  return groups;
}

}  // namespace morv_pty
