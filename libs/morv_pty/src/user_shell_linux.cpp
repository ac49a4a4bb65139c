// Login shell on Linux: SHELL, else the password database, else /bin/sh.
#if defined(__linux__)
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "morv_pty/user_shell.hpp"
#include "user_shell_choice.hpp"

namespace morv_pty {

std::string user_shell_path() {
  std::string from_passwd;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_shell != nullptr) {
    from_passwd = found->pw_shell;
  }
  return choose_user_shell(std::getenv("SHELL"), from_passwd, "/bin/sh");
}

}  // namespace morv_pty
#endif
