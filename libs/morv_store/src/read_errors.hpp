// The texts of state-file reading errors: what was found, what was
// expected. Each reading step returns one of these as its error.
#pragma once

#include <expected>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace morv_store {

using ReadStatus = std::expected<void, std::string>;

// "null", "boolean `true`", "integer `-1`", "floating point `1.5`",
// "string \"text\"", "sequence", "map".
std::string found_value(const nlohmann::json& value);

std::unexpected<std::string> invalid_type(const nlohmann::json& found, std::string_view expected);
// For a found value that is described rather than given, e.g. "unit variant".
std::unexpected<std::string> invalid_type_described(std::string_view found,
                                                    std::string_view expected);
std::unexpected<std::string> invalid_value(const nlohmann::json& found, std::string_view expected);
std::unexpected<std::string> missing_field(std::string_view name);
// "unknown variant `x`, expected `a` or `b`" / "... expected one of `a`, `b`, `c`".
std::unexpected<std::string> unknown_variant(std::string_view name,
                                             std::initializer_list<std::string_view> variants);

}  // namespace morv_store
