// The platform-independent rule behind `user_shell_path`.
#pragma once

#include <string>
#include <string_view>

namespace morv_pty {

// `shell_env` when it names an existing regular file (links followed), else
// `account_shell` when not empty, else `fallback`.
std::string choose_user_shell(const char* shell_env, std::string_view account_shell,
                              std::string_view fallback);

}  // namespace morv_pty
