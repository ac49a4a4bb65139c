// The HTTP client on libcurl, which is loaded with the first client.
#include "morv_update/http_client.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "curl_library.hpp"

namespace morv_update {
namespace {

// The library, which `HttpClient::create` loaded.
const CurlLibrary& curl() { return **curl_library(); }

struct EasyDeleter {
  void operator()(CURL* easy) const { curl().easy_cleanup(easy); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;

// What a transfer learned, shared with the callbacks.
struct Transfer {
  using Clock = std::chrono::steady_clock;
  CURL* curl = nullptr;
  const std::function<std::expected<void, UpdateError>(const HttpHead&)>* on_head = nullptr;
  const std::function<std::expected<ChunkAction, UpdateError>(std::string_view)>* on_chunk =
      nullptr;
  std::string* body = nullptr;  // whole-body mode
  std::optional<std::uint64_t> max_body_bytes;
  bool head_seen = false;
  // Per-read time-out: the last time bytes arrived, and whether the wait
  // for more ran out.
  Clock::time_point last_bytes = Clock::now();
  std::chrono::milliseconds idle_limit{0};
  bool idle_timed_out = false;
  // Low-speed rule: the window under way and the count at its start.
  std::uint64_t low_speed_rate = 0;
  std::chrono::milliseconds low_speed_window{0};
  Clock::time_point window_start = Clock::now();
  std::uint64_t window_bytes = 0;
  bool too_slow = false;
  bool body_too_long = false;
  bool stopped = false;
  std::optional<UpdateError> callback_error;
  char error_buffer[CURL_ERROR_SIZE] = {};
};

HttpHead head_of(CURL* easy) {
  HttpHead head;
  curl().easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &head.status);
  curl_off_t length = -1;
  if (curl().easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
      length >= 0) {
    head.content_length = static_cast<std::uint64_t>(length);
  }
  return head;
}

// Runs `on_head` once; false when it failed.
bool deliver_head(Transfer& t) {
  if (t.head_seen) return true;
  t.head_seen = true;
  if (!t.on_head) return true;
  auto ok = (*t.on_head)(head_of(t.curl));
  if (!ok) {
    t.callback_error = ok.error();
    return false;
  }
  return true;
}

size_t on_header(char*, size_t size, size_t count, void* user) {
  static_cast<Transfer*>(user)->last_bytes = Transfer::Clock::now();
  return size * count;
}

int on_progress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
  auto& t = *static_cast<Transfer*>(user);
  const auto now = Transfer::Clock::now();
  if (t.idle_limit.count() > 0 && now - t.last_bytes > t.idle_limit) {
    t.idle_timed_out = true;
    return 1;  // abort the transfer
  }
  if (t.low_speed_rate > 0 && now - t.window_start >= t.low_speed_window) {
    const auto bytes = static_cast<std::uint64_t>(received) - t.window_bytes;
    const auto window_ms = static_cast<std::uint64_t>(t.low_speed_window.count());
    if (bytes * 1000 < t.low_speed_rate * window_ms) {
      t.too_slow = true;
      return 1;
    }
    t.window_start = now;
    t.window_bytes = static_cast<std::uint64_t>(received);
  }
  return 0;
}

size_t on_write(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  t.last_bytes = Transfer::Clock::now();
  if (!deliver_head(t)) return CURL_WRITEFUNC_ERROR;
  if (t.body) {
    if (t.max_body_bytes && t.body->size() + bytes > *t.max_body_bytes) {
      t.body_too_long = true;
      return CURL_WRITEFUNC_ERROR;
    }
    t.body->append(data, bytes);
    return bytes;
  }
  if (bytes == 0) return 0;
  auto action = (*t.on_chunk)(std::string_view(data, bytes));
  if (!action) {
    t.callback_error = action.error();
    return CURL_WRITEFUNC_ERROR;
  }
  if (*action == ChunkAction::Stop) {
    t.stopped = true;
    return CURL_WRITEFUNC_ERROR;
  }
  return bytes;
}

std::string describe(const Transfer& t, CURLcode code, const char* detail) {
  if (t.idle_timed_out) {
    return fmt::format("Timeout was reached: no data received for {} ms", t.idle_limit.count());
  }
  if (t.too_slow) {
    return fmt::format("Timeout was reached: fewer than {} bytes per second for {} ms",
                       t.low_speed_rate, t.low_speed_window.count());
  }
  if (t.body_too_long) {
    return fmt::format("response body exceeds {} bytes", *t.max_body_bytes);
  }
  if (code == CURLE_UNSUPPORTED_PROTOCOL) {
    // A redirect to another scheme: name where it pointed.
    char* target = nullptr;
    curl().easy_getinfo(t.curl, CURLINFO_EFFECTIVE_URL, &target);
    if (target) return fmt::format("refusing to fetch {}: only https is allowed", target);
  }
  if (detail && *detail) return fmt::format("{}: {}", curl().easy_strerror(code), detail);
  return curl().easy_strerror(code);
}

}  // namespace

std::string status_with_reason(long status) {
  struct Reason {
    long code;
    const char* text;
  };
  static constexpr Reason kReasons[] = {
      {200, "OK"},
      {201, "Created"},
      {202, "Accepted"},
      {204, "No Content"},
      {206, "Partial Content"},
      {301, "Moved Permanently"},
      {302, "Found"},
      {304, "Not Modified"},
      {307, "Temporary Redirect"},
      {308, "Permanent Redirect"},
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {408, "Request Timeout"},
      {410, "Gone"},
      {429, "Too Many Requests"},
      {500, "Internal Server Error"},
      {501, "Not Implemented"},
      {502, "Bad Gateway"},
      {503, "Service Unavailable"},
      {504, "Gateway Timeout"},
  };
  for (const Reason& r : kReasons) {
    if (r.code == status) return fmt::format("{} {}", status, r.text);
  }
  return std::to_string(status);
}

std::expected<HttpClient, UpdateError> HttpClient::create(std::string_view version,
                                                          HttpLimits limits) {
  for (const char c : version) {
    const auto u = static_cast<unsigned char>(c);
    if ((u < 0x20 && c != '\t') || u == 0x7f) {
      return std::unexpected(UpdateError::http("builder error: invalid User-Agent header value"));
    }
  }
  if (auto loaded = curl_library(); !loaded) return std::unexpected(loaded.error());
  return HttpClient("Morv/" + std::string(version), limits);
}

std::expected<void, UpdateError> require_https(const std::string& url) {
  constexpr std::string_view kScheme = "https://";
  const bool https = url.size() >= kScheme.size() &&
                     std::equal(kScheme.begin(), kScheme.end(), url.begin(), [](char a, char b) {
                       return a == std::tolower(static_cast<unsigned char>(b));
                     });
  if (https) return {};
  return std::unexpected(
      UpdateError::http(fmt::format("refusing to fetch {}: only https is allowed", url)));
}

namespace {

std::expected<Easy, UpdateError> prepare(const std::string& url, const std::string& user_agent,
                                         const HttpLimits& limits, Transfer& t) {
  if (auto https = require_https(url); !https) return std::unexpected(https.error());
  const CurlLibrary& lib = curl();
  Easy easy(lib.easy_init());
  if (!easy) return std::unexpected(UpdateError::http("builder error: cannot create a transfer"));
  CURL* c = easy.get();
  t.curl = c;
  const long timeout_ms = static_cast<long>(limits.timeout.count());
  lib.easy_setopt(c, CURLOPT_URL, url.c_str());
  lib.easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  lib.easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  lib.easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  lib.easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  lib.easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  lib.easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  lib.easy_setopt(c, CURLOPT_USERAGENT, user_agent.c_str());
  lib.easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  lib.easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  lib.easy_setopt(c, CURLOPT_BUFFERSIZE, 65536L);
  lib.easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, timeout_ms);
  std::optional<std::chrono::milliseconds> whole = limits.deadline;
  if (limits.mode == HttpLimits::TimeoutMode::WholeRequest) {
    whole = whole ? std::min(*whole, limits.timeout) : limits.timeout;
  } else {
    // libcurl's own low-speed check averages over whole seconds; this
    // bounds each wait for bytes by the time-out itself.
    t.idle_limit = limits.timeout;
  }
  if (whole) lib.easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(whole->count()));
  t.max_body_bytes = limits.max_body_bytes;
  t.low_speed_rate = limits.low_speed_bytes_per_second;
  t.low_speed_window = limits.low_speed_window;
  if (t.idle_limit.count() > 0 || t.low_speed_rate > 0) {
    lib.easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    lib.easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
    lib.easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    lib.easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
    lib.easy_setopt(c, CURLOPT_HEADERDATA, &t);
  }
#if defined(MORV_TEST_SEAMS)
  // Test builds only: trust the loopback servers' throwaway CA.
  if (const char* ca = std::getenv("MORV_TEST_CA_FILE"); ca && *ca) {
    lib.easy_setopt(c, CURLOPT_CAINFO, ca);
  }
#endif
  lib.easy_setopt(c, CURLOPT_ERRORBUFFER, t.error_buffer);
  lib.easy_setopt(c, CURLOPT_WRITEFUNCTION, on_write);
  lib.easy_setopt(c, CURLOPT_WRITEDATA, &t);
  return easy;
}

bool final_status_seen(CURL* easy) {
  long status = 0;
  curl().easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  return status >= 200 && !(status >= 300 && status < 400);
}

}  // namespace

std::expected<HttpResponse, UpdateError> HttpClient::get(const std::string& url) const {
  Transfer t;
  HttpResponse response;
  t.body = &response.body;
  auto easy = prepare(url, user_agent_, limits_, t);
  if (!easy) return std::unexpected(easy.error());
  const CURLcode code = curl().easy_perform(easy->get());
  if (code != CURLE_OK) {
    const std::string text = describe(t, code, t.error_buffer);
    if (final_status_seen(easy->get())) {
      return std::unexpected(UpdateError::parse("error decoding response body: " + text));
    }
    return std::unexpected(UpdateError::http(text));
  }
  curl().easy_getinfo(easy->get(), CURLINFO_RESPONSE_CODE, &response.status);
  return response;
}

std::expected<void, UpdateError> HttpClient::stream(
    const std::string& url,
    const std::function<std::expected<void, UpdateError>(const HttpHead&)>& on_head,
    const std::function<std::expected<ChunkAction, UpdateError>(std::string_view)>& on_chunk)
    const {
  Transfer t;
  t.on_head = &on_head;
  t.on_chunk = &on_chunk;
  auto easy = prepare(url, user_agent_, limits_, t);
  if (!easy) return std::unexpected(easy.error());
  const CURLcode code = curl().easy_perform(easy->get());
  if (t.callback_error) return std::unexpected(*t.callback_error);
  if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && t.stopped)) {
    return std::unexpected(UpdateError::http(describe(t, code, t.error_buffer)));
  }
  // An empty body never reaches the write callback.
  if (!deliver_head(t)) return std::unexpected(*t.callback_error);
  return {};
}

std::expected<HttpClient, UpdateError> http_client(std::string_view version,
                                                   std::chrono::seconds timeout) {
  HttpLimits limits;
  limits.timeout = timeout;
  return HttpClient::create(version, limits);
}

}  // namespace morv_update
