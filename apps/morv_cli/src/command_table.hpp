// The declarative form of morv-cli's grammar: one descriptor per command
// with its arguments, subcommands and handler. The parser and the help
// generator read only these descriptors, so the table is the single source
// of the command line's shape. Descriptors are immutable after start-up.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "console.hpp"
#include "morv_core/error.hpp"

namespace morv_cli {

enum class ArgForm {
  Positional,  // <VALUE_NAME>
  Option,      // --long-name <VALUE_NAME>
  Flag,        // --long-name
};

// Path values are kept as raw bytes; text values must be valid UTF-8.
enum class ValueKind { Text, Path };

struct ArgumentEntry {
  std::string_view id;  // field name; the long name is derived from it
  ArgForm form = ArgForm::Positional;
  ValueKind kind = ValueKind::Text;
  bool required = false;
  std::string_view help;
  std::string_view value_name;  // empty: the id in upper case

  std::string long_name() const;    // "--quick-base" for quick_base
  std::string placeholder() const;  // "<QUICK_BASE>"
  // How the parser's messages name the argument: "<NAME>", "--repo <REPO>",
  // "--force".
  std::string display() const;
};

// What a handler receives: the values by argument id.
class ParsedArgs {
 public:
  std::optional<std::string> value(std::string_view id) const;
  bool flag(std::string_view id) const;

  void set_value(std::string_view id, std::string value);
  void set_flag(std::string_view id);
  bool has(std::string_view id) const;

 private:
  std::map<std::string, std::string, std::less<>> values_;
  std::set<std::string, std::less<>> flags_;
};

// The forms the grammar uses: positionals are required, options and flags
// are not.
ArgumentEntry positional(std::string_view id, ValueKind kind, std::string_view help = {});
ArgumentEntry option(std::string_view id, ValueKind kind, std::string_view help = {});
ArgumentEntry flag(std::string_view id, std::string_view help = {});

using Handler = morv_core::Result<void> (*)(const ParsedArgs& args, const Console& console);

struct CommandEntry {
  std::string_view name;
  std::string_view about;
  std::vector<ArgumentEntry> args;        // leaf commands only
  std::vector<CommandEntry> subcommands;  // group commands only (then one is required)
  Handler handler = nullptr;              // leaf commands only

  bool is_group() const { return !subcommands.empty(); }
  const CommandEntry* find(std::string_view sub) const;
};

CommandEntry leaf(std::string_view name, std::string_view about, std::vector<ArgumentEntry> args,
                  Handler handler);
CommandEntry group(std::string_view name, std::string_view about,
                   std::vector<CommandEntry> subcommands);

}  // namespace morv_cli
