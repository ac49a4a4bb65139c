// User-database look-up with a buffer that grows until the entry fits.
#include "morv_core/user_account.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace morv_core {

std::optional<AccountEntry> current_account() {
  const long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  int rc = 0;
  while ((rc = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
         buffer.size() < (std::size_t{1} << 24)) {
    buffer.resize(buffer.size() * 2);
  }
  if (rc != 0 || found == nullptr) return std::nullopt;
  return AccountEntry{found->pw_dir ? found->pw_dir : "", found->pw_shell ? found->pw_shell : ""};
}

std::optional<std::filesystem::path> home_directory(std::optional<std::string_view> home_variable) {
  if (home_variable && !home_variable->empty()) return std::filesystem::path(*home_variable);
  if (auto account = current_account(); account && !account->home.empty()) {
    return std::filesystem::path(account->home);
  }
  return std::nullopt;
}

}  // namespace morv_core
