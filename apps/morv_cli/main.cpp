// morv-cli: registers projects, manages worktrees and threads in the shared
// state file, and starts the Pi agent, without a window.
#include <cstdio>
#include <string>
#include <vector>

#include "cli_app.hpp"
#include "commands.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  return morv_cli::run_cli(morv_cli::cli_grammar(), args, morv_cli::Console(stdout, stderr));
}
