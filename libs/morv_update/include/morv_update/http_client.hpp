// The updater's blocking HTTP client: HTTP/1.1 over https only (also for
// redirects, which are followed), certificates checked against the
// system's trusted roots, proxies taken from the environment, the
// User-Agent "Morv/{version}". Plain http would let anyone on the path
// change what the feed says beyond its signed fields, or hold a download
// open, so no other scheme is ever fetched. One client per request; it may
// be used from any one thread at a time.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "morv_update/update_error.hpp"

namespace morv_update {

struct HttpResponse {
  long status = 0;
  std::string body;
};

struct HttpHead {
  long status = 0;
  // The body's length when the server announced it exactly.
  std::optional<std::uint64_t> content_length;
};

// A chunk callback's answer: go on, stop reading (the transfer ends as if
// the body were complete), or fail with an error that the transfer returns.
enum class ChunkAction { Continue, Stop };

// How long a transfer may take and how much it may bring. Callers hold
// the production values; tests shorten them.
struct HttpLimits {
  enum class TimeoutMode {
    // `timeout` covers connecting, the headers and the whole body.
    WholeRequest,
    // `timeout` bounds connecting and each wait for more bytes.
    PerRead,
  };
  std::chrono::milliseconds timeout{15000};
  TimeoutMode mode = TimeoutMode::WholeRequest;
  // The whole transfer, whatever the mode; none: only `timeout` holds.
  std::optional<std::chrono::milliseconds> deadline;
  // A transfer that brings fewer than `low_speed_bytes_per_second` on
  // average over a whole `low_speed_window` is abandoned; 0: no such rule.
  std::uint64_t low_speed_bytes_per_second = 0;
  std::chrono::milliseconds low_speed_window{0};
  // `get` only: the most body bytes it keeps in memory.
  std::optional<std::uint64_t> max_body_bytes;
};

class HttpClient {
 public:
  using TimeoutMode = HttpLimits::TimeoutMode;

  // Fails (`Http`) when the version text is not a valid header value.
  static std::expected<HttpClient, UpdateError> create(std::string_view version, HttpLimits limits);

  // Reads the whole response. A transport failure before the status line
  // is `Http`; one while the body arrives (also its time-out, or a body
  // longer than `max_body_bytes`) is `Parse`, since the caller is decoding
  // a document.
  std::expected<HttpResponse, UpdateError> get(const std::string& url) const;

  // Streams the body: `on_head` once when the status is known (an error it
  // returns ends the transfer with that error), then `on_chunk` for each
  // piece of at most 64 KiB. Transport failures are `Http`.
  std::expected<void, UpdateError> stream(
      const std::string& url,
      const std::function<std::expected<void, UpdateError>(const HttpHead&)>& on_head,
      const std::function<std::expected<ChunkAction, UpdateError>(std::string_view)>& on_chunk)
      const;

  const std::string& user_agent() const { return user_agent_; }

 private:
  HttpClient(std::string user_agent, HttpLimits limits)
      : user_agent_(std::move(user_agent)), limits_(limits) {}

  std::string user_agent_;
  HttpLimits limits_;
};

// A client whose `timeout` covers each whole request.
std::expected<HttpClient, UpdateError> http_client(std::string_view version,
                                                   std::chrono::seconds timeout);

// Nothing but an https URL is fetched: `Http` "refusing to fetch {url}:
// only https is allowed" for any other.
std::expected<void, UpdateError> require_https(const std::string& url);

// "404 Not Found", "503 Service Unavailable"; the number alone for codes
// without a standard phrase.
std::string status_with_reason(long status);

}  // namespace morv_update
