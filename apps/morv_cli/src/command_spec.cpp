// Derived names of arguments and the parsed-argument container.
#include "command_spec.hpp"

#include <algorithm>
#include <cctype>

namespace morv_cli {

std::string ArgSpec::long_name() const {
  std::string name = "--";
  for (char c : id) name += c == '_' ? '-' : c;
  return name;
}

std::string ArgSpec::placeholder() const {
  std::string name;
  if (!value_name.empty()) {
    name = value_name;
  } else {
    for (char c : id) name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return "<" + name + ">";
}

std::string ArgSpec::display() const {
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

const CommandSpec* CommandSpec::find(std::string_view sub) const {
  auto it = std::find_if(subcommands.begin(), subcommands.end(),
                         [&](const CommandSpec& c) { return c.name == sub; });
  return it == subcommands.end() ? nullptr : &*it;
}

ArgSpec positional(std::string_view id, ValueKind kind, std::string_view help) {
  return ArgSpec{id, ArgForm::Positional, kind, true, help, {}};
}

ArgSpec option(std::string_view id, ValueKind kind, std::string_view help) {
  return ArgSpec{id, ArgForm::Option, kind, false, help, {}};
}

ArgSpec flag(std::string_view id, std::string_view help) {
  return ArgSpec{id, ArgForm::Flag, ValueKind::Text, false, help, {}};
}

CommandSpec leaf(std::string_view name, std::string_view about, std::vector<ArgSpec> args,
                 Handler handler) {
  return CommandSpec{name, about, std::move(args), {}, handler};
}

CommandSpec group(std::string_view name, std::string_view about,
                  std::vector<CommandSpec> subcommands) {
  return CommandSpec{name, about, {}, std::move(subcommands), nullptr};
}

}  // namespace morv_cli
