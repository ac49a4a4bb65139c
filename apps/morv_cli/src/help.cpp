// Help layout: about text, usage line, then the Commands, Arguments and
// Options sections with their descriptions in one aligned column.
#include "help.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace morv_cli {

namespace {

std::string command_words(std::string_view program, const CommandPath& path) {
  std::string words(program);
  for (std::size_t i = 1; i < path.size(); ++i) {
    words += ' ';
    words += path[i]->name;
  }
  return words;
}

bool has_options(const CommandEntry& command) {
  return std::any_of(command.args.begin(), command.args.end(),
                     [](const ArgumentEntry& a) { return a.form != ArgForm::Positional; });
}

struct Row {
  std::string left;
  std::string_view right;
};

void append_section(std::string& out, std::string_view title, const std::vector<Row>& rows,
                    std::size_t width) {
  if (rows.empty()) return;
  out += fmt::format("\n{}:\n", title);
  for (const Row& row : rows) {
    std::string line = fmt::format("  {:<{}}  {}", row.left, width, row.right);
    line.erase(line.find_last_not_of(' ') + 1);
    out += line;
    out += '\n';
  }
}

}  // namespace

std::string usage_line(std::string_view program, const CommandPath& path) {
  const CommandEntry& command = *path.back();
  std::string line = "Usage: " + command_words(program, path);
  if (command.is_group()) return line + " <COMMAND>";
  if (has_options(command)) line += " [OPTIONS]";
  for (const ArgumentEntry& arg : command.args) {
    if (arg.form != ArgForm::Positional) continue;
    std::string name = arg.placeholder();
    line += ' ';
    line += arg.required ? name : "[" + name.substr(1, name.size() - 2) + "]";
  }
  return line;
}

std::string help_text(std::string_view program, const CommandPath& path) {
  const CommandEntry& command = *path.back();
  std::string out;
  if (!command.about.empty()) out += fmt::format("{}\n\n", command.about);
  out += usage_line(program, path) + "\n";

  std::vector<Row> commands;
  for (const CommandEntry& sub : command.subcommands)
    commands.push_back({std::string(sub.name), sub.about});
  if (command.is_group()) commands.push_back({"help", kHelpCommandAbout});

  std::vector<Row> arguments;
  std::vector<Row> options;
  for (const ArgumentEntry& arg : command.args) {
    if (arg.form == ArgForm::Positional) {
      arguments.push_back({arg.placeholder(), arg.help});
    } else {
      options.push_back({"    " + arg.display(), arg.help});
    }
  }
  options.push_back({"-h, --help", kHelpAbout});

  std::size_t command_width = 0;
  for (const Row& r : commands) command_width = std::max(command_width, r.left.size());
  std::size_t width = 0;
  for (const Row& r : arguments) width = std::max(width, r.left.size());
  for (const Row& r : options) width = std::max(width, r.left.size());

  append_section(out, "Commands", commands, command_width);
  append_section(out, "Arguments", arguments, width);
  append_section(out, "Options", options, width);
  return out;
}

std::string help_command_text(std::string_view program, const CommandPath& group_path) {
  std::string out = fmt::format("{}\n\nUsage: {} help [COMMAND]...\n", kHelpCommandAbout,
                                command_words(program, group_path));
  std::vector<Row> arguments{{"[COMMAND]...", "Print help for the subcommand(s)"}};
  std::vector<Row> options{{"-h, --help", kHelpAbout}};
  append_section(out, "Arguments", arguments, 12);
  append_section(out, "Options", options, 12);
  return out;
}

std::string usage_error_text(std::string_view message, std::string_view usage) {
  return fmt::format("error: {}\n\n{}\n\nFor more information, try '--help'.\n", message, usage);
}

}  // namespace morv_cli
