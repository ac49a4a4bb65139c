// The updates directory on Linux: in the XDG data directory.
#if defined(__linux__)
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "morv_update/updates_dir.hpp"
#include "updates_dir_choice.hpp"

namespace morv_update {

std::expected<std::filesystem::path, UpdateError> default_updates_dir() {
  std::string account_home;
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir) {
      account_home = found->pw_dir;
    }
  }
  auto dir = choose_linux_updates_dir(std::getenv("XDG_DATA_HOME"), home,
                                      account_home.empty() ? nullptr : account_home.c_str());
  if (!dir) return std::unexpected(UpdateError::io("Application Support directory not found"));
  return *dir;
}

}  // namespace morv_update
#endif
