// Help and usage texts generated from the command descriptors. `path` is
// the chain of commands from the root to the one described (root first);
// `program` is the file name the tool was invoked as.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "command_table.hpp"

namespace morv_cli {

using CommandPath = std::vector<const CommandEntry*>;

inline constexpr std::string_view kHelpAbout = "Print help";
inline constexpr std::string_view kHelpCommandAbout =
    "Print this message or the help of the given subcommand(s)";

// "Usage: morv-cli wt new [OPTIONS] <NAME>"
std::string usage_line(std::string_view program, const CommandPath& path);
// The full help of the last command of `path`, ending with a line break.
std::string help_text(std::string_view program, const CommandPath& path);
// The help of a group's own `help` subcommand.
std::string help_command_text(std::string_view program, const CommandPath& group_path);
// A usage error: the message, the usage line and the pointer to --help.
std::string usage_error_text(std::string_view message, std::string_view usage);

}  // namespace morv_cli
