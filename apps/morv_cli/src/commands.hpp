// The command groups of morv-cli. Each group's file declares its commands'
// descriptors next to their handlers; `cli_grammar` assembles them into the
// one table that the parser and the help read.
#pragma once

#include <vector>

#include "command_table.hpp"

namespace morv_cli {

CommandEntry project_command();               // project add | list | set-quick-base
CommandEntry wt_command();                    // wt list | new | remove
std::vector<CommandEntry> branch_commands();  // branches, default-base
CommandEntry pi_command();                    // pi

// The root command "morv-cli" in declaration (and help) order.
const CommandEntry& cli_grammar();

}  // namespace morv_cli
