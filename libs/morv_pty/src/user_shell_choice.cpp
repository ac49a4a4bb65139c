// Choosing the login shell from SHELL and the account's entry.
#include "user_shell_choice.hpp"

#include <sys/stat.h>

namespace morv_pty {

std::string choose_user_shell(const char* shell_env, std::string_view account_shell,
                              std::string_view fallback) {
  struct stat st {};
  if (shell_env != nullptr && *shell_env != '\0' && ::stat(shell_env, &st) == 0 &&
      S_ISREG(st.st_mode)) {
    return shell_env;
  }
  if (!account_shell.empty()) return std::string(account_shell);
  return std::string(fallback);
}

}  // namespace morv_pty
