// The updates directory on macOS: in Application Support.
#if defined(__APPLE__)
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "morv_update/updates_dir.hpp"

namespace morv_update {

std::expected<std::filesystem::path, UpdateError> default_updates_dir() {
  std::string home;
  if (const char* env = std::getenv("HOME"); env && *env) {
    home = env;
  } else {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir) {
      home = found->pw_dir;
    }
  }
  if (home.empty())
    return std::unexpected(UpdateError::io("Application Support directory not found"));
  return std::filesystem::path(home) / "Library" / "Application Support" / "morv" / "updates";
}

}  // namespace morv_update
#endif
