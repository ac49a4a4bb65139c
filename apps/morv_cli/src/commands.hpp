// The command groups of morv-cli. Each group's file declares its commands'
// descriptors next to their handlers; `cli_grammar` assembles them into the
// one table that the parser and the help read.
#pragma once

#include <vector>

#include "command_spec.hpp"

namespace morv_cli {

CommandSpec project_command();               // project add | list | set-quick-base
CommandSpec wt_command();                    // wt list | new | remove
std::vector<CommandSpec> branch_commands();  // branches, default-base
CommandSpec pi_command();                    // pi

// The root command "morv-cli" in declaration (and help) order.
const CommandSpec& cli_grammar();

}  // namespace morv_cli
