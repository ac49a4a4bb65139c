// Fetching the feed from a loopback server: statuses, bodies, time-outs,
// the User-Agent and the transport rules.
#include "morv_update/feed_check.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "loopback_server.hpp"
#include "morv_core/log.hpp"
#include "no_proxy_env.hpp"

namespace morv_update {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackServer;

const char* const kFeed =
    R"({"version":"0.3.0","assets":{"macos-aarch64":{"url":"https://h/a.dmg"}}})";

class FeedCheckTest : public ::testing::Test {
 protected:
  testing::NoProxyEnv no_proxy_;
  LoopbackServer server_;
};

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
  server_.start();

  struct Row {
    const char* path;
    const char* offered;  // null: no update
    const char* error;    // null: success
  };
  const Row rows[] = {
      {"/ok", "0.3.0", nullptr},
      {"/moved", "0.3.0", nullptr},
      {"/missing", nullptr, nullptr},
      {"/down", nullptr, "http: feed returned status 503 Service Unavailable"},
      {"/teapot", nullptr, "http: feed returned status 418"},
      {"/empty", nullptr, "parse: EOF while parsing a value at line 1 column 1"},
      {"/html", nullptr, "parse: expected value at line 1 column 1"},
  };
  for (const Row& row : rows) {
    auto info = check_for_update("0.2.0", server_.url(row.path));
    if (row.error) {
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
  r.Get("/slow-head", [](const httplib::Request&, httplib::Response& res) {
    std::this_thread::sleep_for(2500ms);
    res.set_content(kFeed, "application/json");
  });
  r.Get("/slow-body", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/json", [](size_t, httplib::DataSink& sink) {
      sink.write("{\"version\":", 11);
      std::this_thread::sleep_for(2500ms);
      sink.done();
      return true;
    });
  });
  server_.start();
  auto client = HttpClient::create("0.2.0", 1s).value();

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
  server_.start();
  const std::string port_url = server_.url("/");
  server_.stop();
  struct Row {
    std::string url;
    const char* prefix;
  };
  const Row rows[] = {
      {port_url, "http: Couldn't connect to server"},
      {"file:///etc/passwd", "http: Unsupported protocol"},
      {"ftp://127.0.0.1/feed.json", "http: Unsupported protocol"},
      {"not a url", "http: "},
  };
  for (const Row& row : rows) {
    auto info = check_for_update("0.2.0", row.url);
    ASSERT_FALSE(info) << row.url;
    EXPECT_EQ(info.error().kind(), UpdateError::Kind::Http) << row.url;
    EXPECT_TRUE(info.error().message().starts_with(row.prefix)) << info.error().message();
  }
  auto bad_agent = check_for_update("0.2.0\r\nX-Injected: 1", port_url);
  ASSERT_FALSE(bad_agent);
  EXPECT_EQ(bad_agent.error().message(), "http: builder error: invalid User-Agent header value");
}

TEST_F(FeedCheckTest, HttpsNeedsATrustedCertificate) {
  testing::TestCertificates certs;
  ASSERT_TRUE(certs.ok()) << "openssl could not make the test CA";
  LoopbackServer https(certs);
  https.routes().Get("/f", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(kFeed, "application/json");
  });
  https.start();

  auto untrusted = check_for_update("0.2.0", https.url("/f"));
  ASSERT_FALSE(untrusted);
  EXPECT_EQ(untrusted.error().kind(), UpdateError::Kind::Http) << untrusted.error().message();

#if defined(MORV_TEST_SEAMS)
  no_proxy_.env().set("MORV_TEST_CA_FILE", certs.ca().string());
  auto trusted = check_for_update("0.2.0", https.url("/f"));
  ASSERT_TRUE(trusted) << trusted.error().message();
  EXPECT_TRUE(trusted->has_value());
#else
  GTEST_SKIP() << "the trusted half needs a build with MORV_TEST_SEAMS=ON";
#endif
}

}  // namespace
}  // namespace morv_update
