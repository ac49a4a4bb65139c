// The tool's start-up and exit: logging from the environment, parsing,
// running exactly one handler, and the exit status (0 success, 1 a failed
// command with its error report, 2 a usage error or a group run without
// its subcommand).
#pragma once

#include <string>
#include <vector>

#include "command_table.hpp"
#include "console.hpp"

namespace morv_cli {

// Reads MORV_LOG and NO_COLOR from the process environment.
int run_cli(const CommandEntry& grammar, const std::vector<std::string>& argv,
            const Console& console);

}  // namespace morv_cli
