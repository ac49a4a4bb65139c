// The release feed document: one JSON object fetched from the feed URL.
// Only "version" is required; unknown keys are ignored; a key given twice
// is refused, naming the key. Plain values; no I/O.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "morv_update/update_error.hpp"

namespace morv_update {

struct UpdateAsset {
  std::string url;
  std::optional<std::string> sha256;
  std::optional<std::uint64_t> size;
  std::optional<std::string> signature;  // base64 of the 64-byte Ed25519 signature
  bool operator==(const UpdateAsset&) const = default;
};

struct UpdateAssets {
  std::optional<UpdateAsset> macos_aarch64;  // "macos-aarch64" or "macos_arm64"
  std::optional<UpdateAsset> macos_x86_64;   // "macos-x86_64" or "macos_x64"; not used
  bool operator==(const UpdateAssets&) const = default;
};

struct UpdateFeed {
  std::optional<std::uint32_t> schema_version;  // absent or null counts as 0
  std::optional<std::string> channel;           // absent or null means "stable"
  std::string version;                          // may carry leading "v"s
  std::optional<std::string> minimum_macos;
  std::optional<std::string> notes;
  std::optional<std::string> notes_url;
  std::optional<UpdateAssets> assets;
  std::optional<std::string> macos_arm64;  // legacy: a bare image URL
  std::optional<std::string> macos_x64;    // legacy; not used
  bool operator==(const UpdateFeed&) const = default;
};

// Parses a feed body; every fault is `Parse` ending " at line {} column {}".
std::expected<UpdateFeed, UpdateError> parse_update_feed(std::string_view text);

}  // namespace morv_update
