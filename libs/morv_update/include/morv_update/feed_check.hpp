// The one request of an update pass that fetches the release feed, and the
// decision on what it offers. Blocking; runs on the update thread.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "morv_update/http_client.hpp"
#include "morv_update/update_error.hpp"
#include "morv_update/update_info.hpp"

namespace morv_update {

// GET the feed with a 15-second limit on the whole request. 404 is no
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
