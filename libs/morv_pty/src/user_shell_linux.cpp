// Login shell on Linux: SHELL, else the password database, else /bin/sh.
#if defined(__linux__)
#include <cstdlib>

#include "morv_core/user_account.hpp"
#include "morv_pty/user_shell.hpp"
#include "user_shell_choice.hpp"

namespace morv_pty {

std::string user_shell_path() {
  const auto account = morv_core::current_account();
  return choose_user_shell(std::getenv("SHELL"), account ? account->shell : "", "/bin/sh");
}

}  // namespace morv_pty
#endif
