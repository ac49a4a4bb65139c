// The one request of an update pass that fetches the release feed, and the
// decision on what it offers. Blocking; runs on the update thread.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "morv_update/http_client.hpp"
#include "morv_update/update_error.hpp"
#include "morv_update/update_info.hpp"

namespace morv_update {

// A feed is a few kilobytes; the body is refused while it arrives once it
// grows past this, so an endless one cannot fill memory.
inline constexpr std::uint64_t kMaxFeedBytes = std::uint64_t{1} << 20;

// A 15-second limit on the whole request, at most `kMaxFeedBytes` of body.
HttpLimits feed_limits();

// GET the feed within `feed_limits` (an http URL is refused unfetched). 404 is no
// update (logged as "update feed not published"); another status outside
// 200..299 is `Http` "feed returned status {}" ("503 Service
// Unavailable"); a body that is not a feed, or that does not arrive in
// time, is `Parse`. Then `update_info_from_feed`.
std::expected<std::optional<UpdateInfo>, UpdateError> check_for_update(
    std::string_view running_version, const std::string& feed_url);

// The same through a given client (tests shorten the limit).
std::expected<std::optional<UpdateInfo>, UpdateError> check_for_update_with(
    const HttpClient& client, std::string_view running_version, const std::string& feed_url);

}  // namespace morv_update
