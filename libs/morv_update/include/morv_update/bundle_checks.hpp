// The small checks of application-bundle verification: property-list
// reads, macOS and bundle version texts, and the signing team in a code
// signature report. Blocking where they run a tool; otherwise pure.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "morv_update/update_error.hpp"

namespace morv_update {

using MacOsVersion = std::array<std::uint64_t, 3>;  // major, minor, patch

// One key of a property list through PlistBuddy ("read application
// metadata"); a missing key or file fails the tool: "{} failed".
std::expected<std::string, UpdateError> plist_value(const std::filesystem::path& plist,
                                                    std::string_view key);

// The key `MorvUpdateVersion`, or none when the tool fails (key absent).
std::expected<std::optional<std::string>, UpdateError> plist_value_optional(
    const std::filesystem::path& plist);

// "14" -> (14, 0, 0); " 14.5\n" -> (14, 5, 0); "+14.1" -> (14, 1, 0).
// Refused (`Parse` "invalid macOS version {}", the text quoted as given):
// an empty piece, other characters, more than three pieces, a value beyond
// 64 bits.
std::expected<MacOsVersion, UpdateError> normalize_macos_version(std::string_view text);

// One to three non-empty pieces of ASCII digits separated by "."; not
// trimmed.
bool valid_apple_bundle_version(std::string_view text);

// The team identifier from a code-signature report: the first line whose
// part before its first "=" is exactly "TeamIdentifier". It must equal the
// expected team (`Authenticity` "unexpected signing Team ID {}", quoted);
// no such line: "code signature has no TeamIdentifier".
std::expected<std::string, UpdateError> require_expected_team_identifier(std::string_view report);

}  // namespace morv_update
