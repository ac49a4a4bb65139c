// Reading-error texts.
#include "read_errors.hpp"

#include <fmt/format.h>

#include "morv_core/debug_text.hpp"

namespace morv_store {
namespace {

std::string float_text(double d) {
  std::string text = fmt::format("{}", d);
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";  // "n": inf, nan
  return text;
}

}  // namespace

std::string found_value(const nlohmann::json& value) {
  using T = nlohmann::json::value_t;
  switch (value.type()) {
    case T::null:
      return "null";
    case T::boolean:
      return fmt::format("boolean `{}`", value.get<bool>());
    case T::number_unsigned:
      return fmt::format("integer `{}`", value.get<std::uint64_t>());
    case T::number_integer:
      return fmt::format("integer `{}`", value.get<std::int64_t>());
    case T::number_float:
      return fmt::format("floating point `{}`", float_text(value.get<double>()));
    case T::string:
      return "string " + morv_core::debug_quoted_excerpt(value.get_ref<const std::string&>());
    case T::array:
      return "sequence";
    case T::object:
      return "map";
    case T::binary:
    case T::discarded:
      break;
  }
  return "unknown value";
}

std::unexpected<std::string> invalid_type(const nlohmann::json& found, std::string_view expected) {
  return invalid_type_described(found_value(found), expected);
}

std::unexpected<std::string> invalid_type_described(std::string_view found,
                                                    std::string_view expected) {
  return std::unexpected(fmt::format("invalid type: {}, expected {}", found, expected));
}

std::unexpected<std::string> invalid_value(const nlohmann::json& found, std::string_view expected) {
  return std::unexpected(
      fmt::format("invalid value: {}, expected {}", found_value(found), expected));
}

std::unexpected<std::string> missing_field(std::string_view name) {
  return std::unexpected(fmt::format("missing field `{}`", name));
}

std::unexpected<std::string> unknown_variant(std::string_view name,
                                             std::initializer_list<std::string_view> variants) {
  std::string expected;
  if (variants.size() == 2) {
    expected = fmt::format("`{}` or `{}`", *variants.begin(), *(variants.begin() + 1));
  } else {
    expected = "one of ";
    bool first = true;
    for (std::string_view v : variants) {
      if (!first) expected += ", ";
      expected += fmt::format("`{}`", v);
      first = false;
    }
  }
  return std::unexpected(
      fmt::format("unknown variant `{}`, expected {}", morv_core::excerpt(name), expected));
}

}  // namespace morv_store
