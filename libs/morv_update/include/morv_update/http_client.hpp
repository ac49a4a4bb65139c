// The updater's blocking HTTP client: HTTP/1.1, http and https only (also
// for redirects, which are followed), certificates checked against the
// system's trusted roots, proxies taken from the environment, the
// User-Agent "Morv/{version}". One client per request; it may be used from
// any one thread at a time.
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

class HttpClient {
 public:
  enum class TimeoutMode {
    // The time-out covers connecting, the headers and the whole body.
    WholeRequest,
    // The time-out bounds connecting and each wait for more bytes.
    PerRead,
  };

  // Fails (`Http`) when the version text is not a valid header value.
  static std::expected<HttpClient, UpdateError> create(
      std::string_view version, std::chrono::seconds timeout,
      TimeoutMode mode = TimeoutMode::WholeRequest);

  // Reads the whole response. A transport failure before the status line
  // is `Http`; one while the body arrives (also its time-out) is `Parse`,
  // since the caller is decoding a document.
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
  HttpClient(std::string user_agent, std::chrono::seconds timeout, TimeoutMode mode)
      : user_agent_(std::move(user_agent)), timeout_(timeout), mode_(mode) {}

  std::string user_agent_;
  std::chrono::seconds timeout_;
  TimeoutMode mode_;
};

// The client of the update pass: `HttpClient::create(version, timeout)`.
std::expected<HttpClient, UpdateError> http_client(std::string_view version,
                                                   std::chrono::seconds timeout);

// "404 Not Found", "503 Service Unavailable"; the number alone for codes
// without a standard phrase.
std::string status_with_reason(long status);

}  // namespace morv_update
