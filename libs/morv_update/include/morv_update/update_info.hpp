// `UpdateInfo`, the newer release chosen from the feed for this machine,
// and the decision that chooses it. The install program builds the same
// record from an install transaction. Pure; no I/O.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "morv_update/semver.hpp"
#include "morv_update/update_error.hpp"
#include "morv_update/update_feed.hpp"

namespace morv_update {

inline constexpr std::string_view kArchitecture = "macos-aarch64";
inline constexpr std::uint32_t kSupportedFeedSchema = 1;

struct UpdateInfo {
  UpdateAsset asset;
  std::string architecture{kArchitecture};
  std::string channel = "stable";
  std::uint32_t schema_version = 0;
  std::optional<std::string> minimum_macos;
  std::optional<std::string> notes;
  std::optional<std::string> notes_url;
  SemVer current_version;
  SemVer version;
};

// No update unless the feed's version is strictly greater than the running
// one (leading "v"s of either text ignored). Errors: `Unsupported` "feed
// schema {} is newer than supported schema {}" and "no update asset for
// this architecture"; `Parse` for a version text that does not parse.
std::expected<std::optional<UpdateInfo>, UpdateError> update_info_from_feed(
    std::string_view running_version, const UpdateFeed& feed);

// The text without its leading lower-case "v" characters, parsed.
std::expected<SemVer, UpdateError> parse_release_version(std::string_view text);

}  // namespace morv_update
