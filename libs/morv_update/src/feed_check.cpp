// Fetching the release feed.
#include "morv_update/feed_check.hpp"

#include <chrono>

#include "morv_core/log.hpp"

namespace morv_update {

HttpLimits feed_limits() {
  HttpLimits limits;
  limits.timeout = std::chrono::seconds(15);
  limits.mode = HttpLimits::TimeoutMode::WholeRequest;
  limits.max_body_bytes = kMaxFeedBytes;
  return limits;
}

std::expected<std::optional<UpdateInfo>, UpdateError> check_for_update(
    std::string_view running_version, const std::string& feed_url) {
  auto client = HttpClient::create(running_version, feed_limits());
  if (!client) return std::unexpected(client.error());
  return check_for_update_with(*client, running_version, feed_url);
}

std::expected<std::optional<UpdateInfo>, UpdateError> check_for_update_with(
    const HttpClient& client, std::string_view running_version, const std::string& feed_url) {
  auto response = client.get(feed_url);
  if (!response) return std::unexpected(response.error());
  if (response->status == 404) {
    morv_core::log::info("morv_update", "update feed not published", {{"feed_url", feed_url}});
    return std::optional<UpdateInfo>();
  }
  if (response->status < 200 || response->status > 299) {
    return std::unexpected(
        UpdateError::http("feed returned status " + status_with_reason(response->status)));
  }
  auto feed = parse_update_feed(response->body);
  if (!feed) return std::unexpected(feed.error());
  return update_info_from_feed(running_version, *feed);
}

}  // namespace morv_update
