// Finding and removing abandoned save temporaries.
#include "leftover_temporaries.hpp"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morv_core/utf8.hpp"
#include "state_lock.hpp"

namespace morv_store {
namespace {

// The process id in "{prefix}{pid}-{nanos}", both plain decimal; none for
// any other name.
std::optional<pid_t> temporary_owner(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix)) return std::nullopt;
  name.remove_prefix(prefix.size());
  const auto dash = name.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash + 1 == name.size()) return std::nullopt;
  const std::string_view nanos = name.substr(dash + 1);
  if (nanos.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  pid_t pid = 0;
  const char* end = name.data() + dash;
  const auto parsed = std::from_chars(name.data(), end, pid);
  if (parsed.ec != std::errc() || parsed.ptr != end || pid <= 0) return std::nullopt;
  return pid;
}

bool process_runs(pid_t pid) {
  if (pid == ::getpid()) return true;
  // EPERM: it runs, under another user.
  return ::kill(pid, 0) == 0 || errno == EPERM;
}

bool written_before(const struct stat& st, std::chrono::system_clock::time_point limit) {
  const auto modified = std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
  return modified < limit;
}

}  // namespace

std::string temporary_prefix(const std::filesystem::path& state_path) {
  std::string name = state_path.filename().native();
  if (name.empty() || !morv_core::is_valid_utf8(name)) name = "state.json";
  return "." + name + ".tmp-";
}

void remove_leftover_temporaries(const std::filesystem::path& state_path) {
  std::filesystem::path dir = state_path.parent_path();
  if (dir.empty()) dir = ".";
  const std::string prefix = temporary_prefix(state_path);

  DIR* listing = ::opendir(dir.c_str());
  if (listing == nullptr) return;
  std::vector<std::filesystem::path> candidates;
  while (const dirent* entry = ::readdir(listing)) {
    if (temporary_owner(entry->d_name, prefix)) candidates.emplace_back(dir / entry->d_name);
  }
  ::closedir(listing);
  // Looking first keeps an open without leftovers from creating the lock
  // file.
  if (candidates.empty()) return;

  auto lock = StateLock::try_acquire(state_path);
  if (!lock || !*lock) return;
  const auto limit = std::chrono::system_clock::now() - kAbandonedTemporaryAge;
  for (const std::filesystem::path& candidate : candidates) {
    struct stat st {};
    if (::lstat(candidate.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const pid_t owner = *temporary_owner(candidate.filename().native(), prefix);
    if (!process_runs(owner) || written_before(st, limit)) ::unlink(candidate.c_str());
  }
}

}  // namespace morv_store
