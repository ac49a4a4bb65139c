// The HTTP client on libcurl.
#include "morv_update/http_client.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <memory>

namespace morv_update {
namespace {

void ensure_curl() {
  static const bool ready = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
  (void)ready;
}

struct EasyDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;

// What a transfer learned, shared with the callbacks.
struct Transfer {
  CURL* curl = nullptr;
  const std::function<std::expected<void, UpdateError>(const HttpHead&)>* on_head = nullptr;
  const std::function<std::expected<ChunkAction, UpdateError>(std::string_view)>* on_chunk =
      nullptr;
  std::string* body = nullptr;  // whole-body mode
  bool head_seen = false;
  // Per-read time-out: the last time bytes arrived, and whether the wait
  // for more ran out.
  std::chrono::steady_clock::time_point last_bytes = std::chrono::steady_clock::now();
  std::chrono::seconds idle_limit{0};
  bool idle_timed_out = false;
  bool stopped = false;
  std::optional<UpdateError> callback_error;
  char error_buffer[CURL_ERROR_SIZE] = {};
};

HttpHead head_of(CURL* curl) {
  HttpHead head;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &head.status);
  curl_off_t length = -1;
  if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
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
  static_cast<Transfer*>(user)->last_bytes = std::chrono::steady_clock::now();
  return size * count;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& t = *static_cast<Transfer*>(user);
  if (t.idle_limit.count() > 0 && std::chrono::steady_clock::now() - t.last_bytes > t.idle_limit) {
    t.idle_timed_out = true;
    return 1;  // abort the transfer
  }
  return 0;
}

size_t on_write(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  t.last_bytes = std::chrono::steady_clock::now();
  if (!deliver_head(t)) return CURL_WRITEFUNC_ERROR;
  if (t.body) {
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
    return fmt::format("Timeout was reached: no data received for {} seconds",
                       t.idle_limit.count());
  }
  if (detail && *detail) return fmt::format("{}: {}", curl_easy_strerror(code), detail);
  return curl_easy_strerror(code);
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
                                                          std::chrono::seconds timeout,
                                                          TimeoutMode mode) {
  for (const char c : version) {
    const auto u = static_cast<unsigned char>(c);
    if ((u < 0x20 && c != '\t') || u == 0x7f) {
      return std::unexpected(UpdateError::http("builder error: invalid User-Agent header value"));
    }
  }
  ensure_curl();
  return HttpClient("Morv/" + std::string(version), timeout, mode);
}

namespace {

std::expected<Easy, UpdateError> prepare(const std::string& url, const std::string& user_agent,
                                         std::chrono::seconds timeout, HttpClient::TimeoutMode mode,
                                         Transfer& t) {
  Easy easy(curl_easy_init());
  if (!easy) return std::unexpected(UpdateError::http("builder error: cannot create a transfer"));
  CURL* c = easy.get();
  t.curl = c;
  const long seconds = static_cast<long>(timeout.count());
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(c, CURLOPT_USERAGENT, user_agent.c_str());
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 65536L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, seconds);
  if (mode == HttpClient::TimeoutMode::WholeRequest) {
    curl_easy_setopt(c, CURLOPT_TIMEOUT, seconds);
  } else {
    // libcurl's own low-speed check averages over several seconds; this
    // bounds each wait for bytes by the time-out itself.
    t.idle_limit = timeout;
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
  }
#if defined(MORV_TEST_SEAMS)
  // Test builds only: trust the loopback servers' throwaway CA.
  if (const char* ca = std::getenv("MORV_TEST_CA_FILE"); ca && *ca) {
    curl_easy_setopt(c, CURLOPT_CAINFO, ca);
  }
#endif
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, t.error_buffer);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_write);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  return easy;
}

bool final_status_seen(CURL* curl) {
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  return status >= 200 && !(status >= 300 && status < 400);
}

}  // namespace

std::expected<HttpResponse, UpdateError> HttpClient::get(const std::string& url) const {
  Transfer t;
  HttpResponse response;
  t.body = &response.body;
  auto easy = prepare(url, user_agent_, timeout_, mode_, t);
  if (!easy) return std::unexpected(easy.error());
  const CURLcode code = curl_easy_perform(easy->get());
  if (code != CURLE_OK) {
    const std::string text = describe(t, code, t.error_buffer);
    if (final_status_seen(easy->get())) {
      return std::unexpected(UpdateError::parse("error decoding response body: " + text));
    }
    return std::unexpected(UpdateError::http(text));
  }
  curl_easy_getinfo(easy->get(), CURLINFO_RESPONSE_CODE, &response.status);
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
  auto easy = prepare(url, user_agent_, timeout_, mode_, t);
  if (!easy) return std::unexpected(easy.error());
  const CURLcode code = curl_easy_perform(easy->get());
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
  return HttpClient::create(version, timeout);
}

}  // namespace morv_update
