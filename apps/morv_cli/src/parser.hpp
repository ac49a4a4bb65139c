// The command-line parser: walks the process arguments through the command
// descriptors. It either yields the leaf command to run with its values, or
// the text to print and the exit status (help: standard output, 0; a usage
// error or a group without its subcommand: standard error, 2). It performs
// no I/O itself.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "command_table.hpp"
#include "help.hpp"

namespace morv_cli {

struct RunCommand {
  CommandPath path;  // root first; back() is the leaf
  ParsedArgs args;
};

struct ParseExit {
  std::string text;
  bool to_stdout = false;
  int status = 2;
};

using ParseOutcome = std::variant<RunCommand, ParseExit>;

// `argv[0]` is the program as invoked; its file name heads the usage lines.
ParseOutcome parse_command_line(const CommandEntry& root, const std::vector<std::string>& argv);

}  // namespace morv_cli
