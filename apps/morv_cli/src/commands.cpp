// The command table.
#include "commands.hpp"

namespace morv_cli {

const CommandEntry& cli_grammar() {
  static const CommandEntry root = [] {
    CommandEntry r;
    r.name = "morv-cli";
    r.about = "Morv headless CLI (gold samples)";
    r.subcommands.push_back(project_command());
    r.subcommands.push_back(wt_command());
    for (CommandEntry& c : branch_commands()) r.subcommands.push_back(std::move(c));
    r.subcommands.push_back(pi_command());
    return r;
  }();
  return root;
}

}  // namespace morv_cli
