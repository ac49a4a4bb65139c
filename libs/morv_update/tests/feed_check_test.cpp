// Fetching the feed from a loopback HTTPS server: statuses, bodies,
// time-outs, the User-Agent and the transport rules.
#include "morv_update/feed_check.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "https_test.hpp"
#include "morv_core/log.hpp"

namespace morv_update {
namespace {

using namespace std::chrono_literals;

const char* const kFeed =
    R"({"version":"0.3.0","assets":{"macos-aarch64":{"url":"https://h/a.dmg"}}})";

class FeedCheckTest : public testing::HttpsTest {};

TEST_F(FeedCheckTest, StatusesAndBodies) {
  auto& r = server_.routes();
  r.Get("/ok", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(kFeed, "application/json");
  });
  r.Get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/ok"); });
  r.Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
  r.Get("/down", [](const httplib::Request&, httplib::Response& res) { res.status = 503; });
  r.Get("/teapot", [](const httplib::Request&, httplib::Response& res) { res.status = 418; });
  r.Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
  r.Get("/html", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<html></html>", "text/html");
  });
  r.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/json", [](size_t, httplib::DataSink& sink) {
      const std::string spaces(65536, ' ');
      return sink.write(spaces.data(), spaces.size());
    });
  });
  plain_.routes().Get("/ok", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(kFeed, "application/json");
  });
  plain_.start();
  const std::string plain_ok = plain_.url("/ok");
  r.Get("/to-plain", [plain_ok](const httplib::Request&, httplib::Response& res) {
    res.set_redirect(plain_ok);
  });
  server_.start();

  struct Row {
    const char* path;
    const char* offered;  // null: no update
    std::string error;    // empty: success
  };
  const Row rows[] = {
      {"/ok", "0.3.0", ""},
      {"/moved", "0.3.0", ""},
      {"/missing", nullptr, ""},
      {"/down", nullptr, "http: feed returned status 503 Service Unavailable"},
      {"/teapot", nullptr, "http: feed returned status 418"},
      {"/empty", nullptr, "parse: EOF while parsing a value at line 1 column 1"},
      {"/html", nullptr, "parse: expected value at line 1 column 1"},
      {"/endless", nullptr,
       "parse: error decoding response body: response body exceeds 1048576 bytes"},
      {"/to-plain", nullptr, "http: refusing to fetch " + plain_ok + ": only https is allowed"},
  };
  for (const Row& row : rows) {
    auto info = check_for_update("0.2.0", server_.url(row.path));
    if (!row.error.empty()) {
      ASSERT_FALSE(info) << row.path;
      EXPECT_EQ(info.error().message(), row.error);
      continue;
    }
    ASSERT_TRUE(info) << row.path << ": " << info.error().message();
    ASSERT_EQ(info->has_value(), row.offered != nullptr) << row.path;
    if (row.offered) {
      EXPECT_EQ((*info)->version.to_string(), row.offered);
    }
  }
  EXPECT_EQ(server_.last_user_agent(), "Morv/0.2.0");
  EXPECT_EQ(plain_.requests(), 0) << "a redirect to plain http is not followed";
}

TEST_F(FeedCheckTest, NotPublishedIsLogged) {
  server_.routes().Get("/f",
                       [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
  server_.start();
  morv_core::log::LogCapture capture;
  ASSERT_TRUE(check_for_update("0.2.0", server_.url("/f")));
  const auto records = capture.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, morv_core::log::Level::Info);
  EXPECT_EQ(records[0].message, "update feed not published");
  ASSERT_EQ(records[0].fields.size(), 1u);
  EXPECT_EQ(records[0].fields[0],
            (std::pair<std::string, std::string>("feed_url", server_.url("/f"))));
}

TEST_F(FeedCheckTest, SlowServersHitTheLimit) {
  auto& r = server_.routes();
  r.Get("/slow-head", [this](const httplib::Request&, httplib::Response& res) {
    stall_.wait();
    res.set_content(kFeed, "application/json");
  });
  r.Get("/slow-body", [this](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/json", [this](size_t, httplib::DataSink& sink) {
      sink.write("{\"version\":", 11);
      stall_.wait();
      sink.done();
      return true;
    });
  });
  server_.start();
  HttpLimits limits = feed_limits();
  limits.timeout = 500ms;
  auto client = HttpClient::create("0.2.0", limits).value();

  auto head = check_for_update_with(client, "0.2.0", server_.url("/slow-head"));
  ASSERT_FALSE(head);
  EXPECT_EQ(head.error().kind(), UpdateError::Kind::Http) << head.error().message();
  EXPECT_TRUE(head.error().message().starts_with("http: Timeout was reached"))
      << head.error().message();

  auto body = check_for_update_with(client, "0.2.0", server_.url("/slow-body"));
  ASSERT_FALSE(body);
  EXPECT_TRUE(body.error().message().starts_with(
      "parse: error decoding response body: Timeout was reached"))
      << body.error().message();
}

TEST_F(FeedCheckTest, TransportRefusals) {
  plain_.routes().Get("/feed.json", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(kFeed, "application/json");
  });
  plain_.start();
  server_.start();
  const std::string port_url = server_.url("/");
  server_.stop();
  struct Row {
    std::string url;
    std::string message;  // a prefix when `prefix_only`
    bool prefix_only;
  };
  const auto refused = [](const std::string& url) {
    return "http: refusing to fetch " + url + ": only https is allowed";
  };
  const Row rows[] = {
      {port_url, "http: Couldn't connect to server", true},
      {plain_.url("/feed.json"), refused(plain_.url("/feed.json")), false},
      {"HTTP://127.0.0.1:9/f", refused("HTTP://127.0.0.1:9/f"), false},
      {"file:///etc/passwd", refused("file:///etc/passwd"), false},
      {"ftp://127.0.0.1/feed.json", refused("ftp://127.0.0.1/feed.json"), false},
      {"not a url", refused("not a url"), false},
      {"", refused(""), false},
  };
  for (const Row& row : rows) {
    auto info = check_for_update("0.2.0", row.url);
    ASSERT_FALSE(info) << row.url;
    EXPECT_EQ(info.error().kind(), UpdateError::Kind::Http) << row.url;
    if (row.prefix_only) {
      EXPECT_TRUE(info.error().message().starts_with(row.message)) << info.error().message();
    } else {
      EXPECT_EQ(info.error().message(), row.message);
    }
  }
  EXPECT_EQ(plain_.requests(), 0);
  auto bad_agent = check_for_update("0.2.0\r\nX-Injected: 1", port_url);
  ASSERT_FALSE(bad_agent);
  EXPECT_EQ(bad_agent.error().message(), "http: builder error: invalid User-Agent header value");
}

TEST_F(FeedCheckTest, HttpsNeedsATrustedCertificate) {
  server_.routes().Get("/f", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(kFeed, "application/json");
  });
  server_.start();
  no_proxy_.env().unset("MORV_TEST_CA_FILE");
  auto untrusted = check_for_update("0.2.0", server_.url("/f"));
  ASSERT_FALSE(untrusted);
  EXPECT_EQ(untrusted.error().kind(), UpdateError::Kind::Http) << untrusted.error().message();

  no_proxy_.trust(testing::shared_certificates().ca());
  auto trusted = check_for_update("0.2.0", server_.url("/f"));
  ASSERT_TRUE(trusted) << trusted.error().message();
  EXPECT_TRUE(trusted->has_value());
}

}  // namespace
}  // namespace morv_update
