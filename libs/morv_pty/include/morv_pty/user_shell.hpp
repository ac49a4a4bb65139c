// The user's login shell and the command line that runs an agent inside it.
// Reads the environment and the password database; thread-safe as long as
// nobody changes the environment meanwhile.
#pragma once

#include <string>
#include <vector>

namespace morv_pty {

// `SHELL` when it names an existing regular file (links followed); else, on
// Linux, the account's shell from the password database, else "/bin/sh";
// on macOS "/bin/zsh". Never fails.
std::string user_shell_path();

// The shell's arguments that run `program` with `args` as separate words in
// a login and interactive shell: fish gets "--login", "--interactive",
// "--command", "$argv"; every other shell "-ilc", "\"$@\"", "morv-agent".
std::vector<std::string> login_shell_args(const std::string& shell, const std::string& program,
                                          const std::vector<std::string>& args);

}  // namespace morv_pty
