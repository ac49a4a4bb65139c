// Derived names of arguments and the parsed-argument container.
#include "command_table.hpp"

#include <algorithm>
#include <cctype>

namespace morv_cli {

std::string ArgumentEntry::long_name() const {
  std::string name = "--";
  for (char c : id) name += c == '_' ? '-' : c;
  return name;
}

std::string ArgumentEntry::placeholder() const {
  std::string name;
  if (!value_name.empty()) {
    name = value_name;
  } else {
    for (char c : id) name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return "<" + name + ">";
}

std::string ArgumentEntry::display() const {
  switch (form) {
    case ArgForm::Positional:
      return placeholder();
    case ArgForm::Option:
      return long_name() + " " + placeholder();
    case ArgForm::Flag:
      return long_name();
  }
  return placeholder();
}

std::optional<std::string> ParsedArgs::value(std::string_view id) const {
  auto it = values_.find(id);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

bool ParsedArgs::flag(std::string_view id) const { return flags_.contains(id); }

void ParsedArgs::set_value(std::string_view id, std::string value) {
  values_.insert_or_assign(std::string(id), std::move(value));
}

void ParsedArgs::set_flag(std::string_view id) { flags_.emplace(id); }

bool ParsedArgs::has(std::string_view id) const {
  return values_.contains(id) || flags_.contains(id);
}

const CommandEntry* CommandEntry::find(std::string_view sub) const {
  auto it = std::find_if(subcommands.begin(), subcommands.end(),
                         [&](const CommandEntry& c) { return c.name == sub; });
  return it == subcommands.end() ? nullptr : &*it;
}

ArgumentEntry positional(std::string_view id, ValueKind kind, std::string_view help) {
  return ArgumentEntry{id, ArgForm::Positional, kind, true, help, {}};
}

ArgumentEntry option(std::string_view id, ValueKind kind, std::string_view help) {
  return ArgumentEntry{id, ArgForm::Option, kind, false, help, {}};
}

ArgumentEntry flag(std::string_view id, std::string_view help) {
  return ArgumentEntry{id, ArgForm::Flag, ValueKind::Text, false, help, {}};
}

CommandEntry leaf(std::string_view name, std::string_view about, std::vector<ArgumentEntry> args,
                  Handler handler) {
  return CommandEntry{name, about, std::move(args), {}, handler};
}

CommandEntry group(std::string_view name, std::string_view about,
                   std::vector<CommandEntry> subcommands) {
  return CommandEntry{name, about, {}, std::move(subcommands), nullptr};
}

}  // namespace morv_cli
