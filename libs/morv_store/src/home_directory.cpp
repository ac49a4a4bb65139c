// Home-directory lookup and private directory creation, shared by both
// platforms.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "data_dir.hpp"
#include "morv_core/user_account.hpp"

namespace morv_store {

std::optional<std::filesystem::path> home_directory() {
  const char* home = std::getenv("HOME");
  return morv_core::home_directory(home ? std::optional<std::string_view>(home) : std::nullopt);
}

std::expected<void, std::error_code> create_private_directories(const std::filesystem::path& dir) {
  const auto error = [](int err) {
    return std::unexpected(std::error_code(err, std::generic_category()));
  };
  if (dir.empty()) return {};
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return error(EEXIST);
  }
  if (errno != ENOENT) return error(errno);
  const std::filesystem::path parent = dir.parent_path();
  if (!parent.empty() && parent != dir) {
    if (auto made = create_private_directories(parent); !made) return made;
  }
  if (::mkdir(dir.c_str(), 0700) != 0) {
    // Another process may have created it meanwhile.
    const int err = errno;
    if (err != EEXIST || ::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return error(err);
  }
  return {};
}

}  // namespace morv_store
