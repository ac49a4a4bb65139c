// Parsing rules: subcommand names are matched exactly; long options take
// their value as the next argument or after "="; every argument may occur
// once; "--" ends the options; "-h"/"--help" and a group's "help"
// subcommand print help. Errors are reported in the order the arguments
// are read, missing required arguments last.
#include "parser.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "morv_core/utf8.hpp"

namespace morv_cli {

namespace {

std::string program_name(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return "morv-cli";
  std::string_view p = argv[0];
  auto slash = p.rfind('/');
  if (slash != std::string_view::npos) p.remove_prefix(slash + 1);
  return morv_core::utf8_lossy(p);
}

// Arguments as shown inside messages.
std::string shown(std::string_view arg) { return morv_core::utf8_lossy(arg); }

ParseExit usage_error(std::string_view program, const CommandPath& path, std::string_view message) {
  return ParseExit{usage_error_text(message, usage_line(program, path)), false, 2};
}

ParseExit help_exit(std::string text) { return ParseExit{std::move(text), true, 0}; }

bool is_help_flag(std::string_view arg) { return arg == "-h" || arg == "--help"; }

bool looks_like_option(std::string_view arg) { return arg.size() > 1 && arg[0] == '-'; }

// `morv-cli [group...] help [name...]`
ParseOutcome parse_help_command(std::string_view program, const CommandPath& group_path,
                                const std::vector<std::string>& argv, std::size_t i) {
  CommandPath target = group_path;
  for (; i < argv.size(); ++i) {
    const std::string& arg = argv[i];
    if (is_help_flag(arg)) return help_exit(help_command_text(program, group_path));
    if (looks_like_option(arg)) {
      return usage_error(program, group_path,
                         fmt::format("unexpected argument '{}' found", shown(arg)));
    }
    const CommandEntry* sub = target.back()->find(arg);
    if (sub == nullptr) {
      if (target.back()->is_group() && arg == "help") {
        return help_exit(help_command_text(program, target));
      }
      return usage_error(program, target, fmt::format("unrecognized subcommand '{}'", shown(arg)));
    }
    target.push_back(sub);
  }
  return help_exit(help_text(program, target));
}

ParseOutcome parse_leaf(std::string_view program, const CommandPath& path,
                        const std::vector<std::string>& argv, std::size_t i) {
  const CommandEntry& command = *path.back();
  RunCommand run{path, {}};
  std::vector<const ArgumentEntry*> positionals;
  for (const ArgumentEntry& a : command.args)
    if (a.form == ArgForm::Positional) positionals.push_back(&a);
  std::size_t next_positional = 0;
  bool options_ended = false;

  auto accept_value = [&](const ArgumentEntry& arg, std::string value) -> std::optional<ParseExit> {
    if (run.args.has(arg.id)) {
      return usage_error(
          program, path,
          fmt::format("the argument '{}' cannot be used multiple times", arg.display()));
    }
    if (arg.kind == ValueKind::Text && !morv_core::is_valid_utf8(value)) {
      return usage_error(program, path, "invalid UTF-8 was detected");
    }
    run.args.set_value(arg.id, std::move(value));
    return std::nullopt;
  };

  for (; i < argv.size(); ++i) {
    const std::string& arg = argv[i];
    if (!options_ended && arg == "--") {
      options_ended = true;
      continue;
    }
    if (!options_ended && is_help_flag(arg)) return help_exit(help_text(program, path));
    if (!options_ended && arg.starts_with("--")) {
      std::string_view name = arg;
      std::optional<std::string> inline_value;
      if (auto eq = name.find('='); eq != std::string_view::npos) {
        inline_value = std::string(name.substr(eq + 1));
        name = name.substr(0, eq);
      }
      auto found =
          std::find_if(command.args.begin(), command.args.end(), [&](const ArgumentEntry& a) {
            return a.form != ArgForm::Positional && a.long_name() == name;
          });
      if (found == command.args.end()) {
        return usage_error(program, path,
                           fmt::format("unexpected argument '{}' found", shown(arg)));
      }
      if (found->form == ArgForm::Flag) {
        if (inline_value) {
          return usage_error(
              program, path,
              fmt::format("unexpected value '{}' for '{}' found; no more were expected",
                          shown(*inline_value), found->display()));
        }
        if (run.args.has(found->id)) {
          return usage_error(
              program, path,
              fmt::format("the argument '{}' cannot be used multiple times", found->display()));
        }
        run.args.set_flag(found->id);
        continue;
      }
      std::string value;
      if (inline_value) {
        value = std::move(*inline_value);
      } else if (i + 1 < argv.size() && !looks_like_option(argv[i + 1])) {
        value = argv[++i];
      } else {
        return usage_error(
            program, path,
            fmt::format("a value is required for '{}' but none was supplied", found->display()));
      }
      if (auto err = accept_value(*found, std::move(value))) return *err;
      continue;
    }
    if (!options_ended && looks_like_option(arg)) {
      return usage_error(program, path, fmt::format("unexpected argument '{}' found", shown(arg)));
    }
    if (next_positional == positionals.size()) {
      return usage_error(program, path, fmt::format("unexpected argument '{}' found", shown(arg)));
    }
    if (auto err = accept_value(*positionals[next_positional++], arg)) return *err;
  }

  std::string missing;
  for (const ArgumentEntry& a : command.args) {
    if (a.required && !run.args.has(a.id)) missing += "\n  " + a.display();
  }
  if (!missing.empty()) {
    return usage_error(program, path,
                       "the following required arguments were not provided:" + missing);
  }
  return run;
}

}  // namespace

ParseOutcome parse_command_line(const CommandEntry& root, const std::vector<std::string>& argv) {
  const std::string program = program_name(argv);
  CommandPath path{&root};
  std::size_t i = 1;
  while (path.back()->is_group()) {
    const CommandEntry& group = *path.back();
    if (i >= argv.size()) return ParseExit{help_text(program, path), false, 2};
    const std::string& arg = argv[i++];
    if (is_help_flag(arg)) return help_exit(help_text(program, path));
    if (arg == "help") return parse_help_command(program, path, argv, i);
    if (looks_like_option(arg)) {
      return usage_error(program, path, fmt::format("unexpected argument '{}' found", shown(arg)));
    }
    const CommandEntry* sub = group.find(arg);
    if (sub == nullptr) {
      return usage_error(program, path, fmt::format("unrecognized subcommand '{}'", shown(arg)));
    }
    path.push_back(sub);
  }
  return parse_leaf(program, path, argv, i);
}

}  // namespace morv_cli
