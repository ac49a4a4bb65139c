// Login shell on macOS: SHELL, else /bin/zsh.
#include <cstdlib>

#include "morv_pty/user_shell.hpp"
#include "user_shell_choice.hpp"

namespace morv_pty {

std::string user_shell_path() { return choose_user_shell(std::getenv("SHELL"), "", "/bin/zsh"); }

}  // namespace morv_pty
