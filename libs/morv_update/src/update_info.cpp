// Choosing a newer release from the feed.
#include "morv_update/update_info.hpp"

#include <fmt/format.h>

namespace morv_update {

std::expected<SemVer, UpdateError> parse_release_version(std::string_view text) {
  while (text.starts_with('v')) text.remove_prefix(1);
  auto version = SemVer::parse(text);
  if (!version) return std::unexpected(UpdateError::parse(version.error()));
  return *version;
}

std::expected<std::optional<UpdateInfo>, UpdateError> update_info_from_feed(
    std::string_view running_version, const UpdateFeed& feed) {
  const std::uint32_t schema = feed.schema_version.value_or(0);
  if (schema > kSupportedFeedSchema) {
    return std::unexpected(UpdateError::unsupported(fmt::format(
        "feed schema {} is newer than supported schema {}", schema, kSupportedFeedSchema)));
  }
  auto current = parse_release_version(running_version);
  if (!current) return std::unexpected(current.error());
  auto release = parse_release_version(feed.version);
  if (!release) return std::unexpected(release.error());
  if (!(*release > *current)) return std::optional<UpdateInfo>();

  UpdateInfo info;
  if (feed.assets && feed.assets->macos_aarch64) {
    info.asset = *feed.assets->macos_aarch64;
  } else if (feed.macos_arm64) {
    info.asset.url = *feed.macos_arm64;
  } else {
    return std::unexpected(UpdateError::unsupported("no update asset for this architecture"));
  }
  info.channel = feed.channel.value_or("stable");
  info.schema_version = schema;
  info.minimum_macos = feed.minimum_macos;
  info.notes = feed.notes;
  info.notes_url = feed.notes_url;
  info.current_version = *current;
  info.version = *release;
  return std::optional<UpdateInfo>(std::move(info));
}

}  // namespace morv_update
