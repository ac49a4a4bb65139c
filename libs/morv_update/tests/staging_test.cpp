// Download and staging on a loopback HTTPS server: the statuses reported,
// what is refused and what is left on disk, the transport's bounds, and
// reuse of an authenticated image without a request.
#include "morv_update/staging.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "download_progress.hpp"
#include "https_test.hpp"
#include "morv_testing/files.hpp"
#include "morv_testing/temp_dir.hpp"
#include "morv_update/asset_signature.hpp"
#include "signing_key.hpp"

namespace morv_update {
namespace {

using testing::sha256_hex;

// The public half of a fresh key pair, as base64.
std::string other_key() { return testing::SigningKey().public_key_text(); }

using morv_testing::read_file;

class StagingTest : public testing::HttpsTest {
 protected:
  void SetUp() override {
    HttpsTest::SetUp();
    // Generous for a loaded machine, yet no stalled test waits long; the
    // slow-server test tightens what it tries.
    options_.read_timeout = std::chrono::seconds(5);
    options_.deadline = std::chrono::seconds(10);
    options_.low_speed_bytes_per_second = 0;
  }

  // A release of 0.3.0 whose asset is `image` at `path` on the server,
  // signed with the test key after `adjust` changed it.
  UpdateInfo release(const std::string& image, const std::string& path,
                     const std::function<void(UpdateInfo&)>& adjust = {}) {
    UpdateInfo r;
    r.current_version = SemVer::parse("0.2.0").value();
    r.version = SemVer::parse("0.3.0").value();
    r.asset.url = server_.url(path);
    r.asset.size = image.size();
    r.asset.sha256 = sha256_hex(image);
    if (adjust) adjust(r);
    if (r.asset.sha256) key_.sign_asset(r);
    return r;
  }

  std::expected<std::filesystem::path, UpdateError> stage(const UpdateInfo& r) {
    return stage_update_with_public_key(
        r, dir_.path(),
        [this](const UpdateStatus& s) -> std::expected<void, UpdateError> {
          statuses_.push_back(s);
          return {};
        },
        key_text_, options_);
  }

  void serve(const std::string& path, const std::string& body, bool chunked = false) {
    server_.routes().Get(path, [body, chunked](const httplib::Request&, httplib::Response& res) {
      if (!chunked) {
        res.set_content(body, "application/octet-stream");
        return;
      }
      res.set_chunked_content_provider("application/octet-stream",
                                       [body](size_t, httplib::DataSink& sink) {
                                         sink.write(body.data(), body.size());
                                         sink.done();
                                         return true;
                                       });
    });
  }

  std::filesystem::path part() const { return dir_ / "downloads/0.3.0.dmg.part"; }
  std::filesystem::path authenticated() const { return dir_ / "authenticated/0.3.0/Morv.dmg"; }

  morv_testing::TempDir dir_;
  testing::SigningKey key_;
  std::string key_text_ = key_.public_key_text();
  DownloadOptions options_;
  std::vector<UpdateStatus> statuses_;
};

TEST(DownloadProgressTest, OneByteChunksReportTwentyOneTimes) {
  DownloadProgress progress(100);
  std::vector<std::uint64_t> reported;
  for (int i = 0; i < 100; ++i) {
    if (progress.add(1)) reported.push_back(progress.downloaded());
  }
  std::vector<std::uint64_t> expected = {1};
  for (std::uint64_t at = 5; at <= 100; at += 5) expected.push_back(at);
  EXPECT_EQ(reported, expected);

  DownloadProgress unknown;
  DownloadProgress zero(0);
  EXPECT_FALSE(unknown.add(10));
  EXPECT_FALSE(zero.add(10));
}

TEST_F(StagingTest, DownloadsVerifiesAndMovesIntoPlace) {
  const std::string image(200000, 'x');
  serve("/a.dmg", image);
  server_.start();

  auto staged = stage(release(image, "/a.dmg"));
  ASSERT_TRUE(staged) << staged.error().message();
  EXPECT_EQ(*staged, authenticated());
  EXPECT_EQ(read_file(authenticated()), image);
  EXPECT_FALSE(std::filesystem::exists(part()));
  EXPECT_EQ(server_.last_user_agent(), "Morv/0.2.0");

  ASSERT_GE(statuses_.size(), 3u);
  EXPECT_EQ(statuses_.back(), UpdateStatus(UpdateStatus::Verifying{"0.3.0"}));
  const auto* first = statuses_.front().get<UpdateStatus::Downloading>();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->total, 200000u);
  const auto* last = statuses_[statuses_.size() - 2].get<UpdateStatus::Downloading>();
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->downloaded, 200000u);
  EXPECT_LE(statuses_.size(), 22u) << "at most one per twentieth, plus the first";
}

TEST_F(StagingTest, SecondPassReusesTheAuthenticatedImageWithoutARequest) {
  const std::string image = "disk image bytes";
  serve("/a.dmg", image);
  server_.start();
  const UpdateInfo r = release(image, "/a.dmg", [](UpdateInfo& i) {
    for (char& c : *i.asset.sha256) c = static_cast<char>(std::toupper(c));
  });
  ASSERT_TRUE(stage(r)) << "an upper-case feed hash matches the computed digest";
  ASSERT_EQ(server_.requests(), 1);

  statuses_.clear();
  ASSERT_TRUE(stage(r));
  EXPECT_EQ(server_.requests(), 1);
  EXPECT_EQ(statuses_, std::vector<UpdateStatus>{UpdateStatus::Verifying{"0.3.0"}});

  // Altered bytes are downloaded afresh, with no error.
  std::ofstream(authenticated(), std::ios::trunc) << "tampered bytes!!";
  ASSERT_TRUE(stage(r));
  EXPECT_EQ(server_.requests(), 2);
  EXPECT_EQ(read_file(authenticated()), image);
}

TEST_F(StagingTest, UnknownSizes) {
  const std::string image = "abcdefghij";
  serve("/chunked", image, true);
  serve("/announced", image);
  server_.start();
  const auto no_size = [](UpdateInfo& i) { i.asset.size.reset(); };

  ASSERT_TRUE(stage(release(image, "/chunked", no_size)));
  EXPECT_EQ(statuses_, std::vector<UpdateStatus>{UpdateStatus::Verifying{"0.3.0"}})
      << "no size anywhere: no progress";

  statuses_.clear();
  std::filesystem::remove(authenticated());
  ASSERT_TRUE(stage(release(image, "/announced", no_size)));
  EXPECT_EQ(statuses_.front(), UpdateStatus(UpdateStatus::Downloading{"0.3.0", 10, 10}))
      << "the server's length drives progress";
}

TEST_F(StagingTest, RefusalsAndWhatTheyLeave) {
  const std::string image(1000, 'i');
  serve("/long", image + std::string(5'000'000, 'z'));
  serve("/one-more", image + "z");
  serve("/short", image.substr(0, 999));
  serve("/other", std::string(1000, 'o'));
  server_.routes().Get("/gone",
                       [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
  server_.start();

  struct Row {
    const char* path;
    std::string message;
    bool part_left;
  };
  const Row rows[] = {
      {"/long", "update integrity: download size mismatch: expected 1000, received 1001", false},
      {"/one-more", "update integrity: download size mismatch: expected 1000, received 1001",
       false},
      {"/short", "update integrity: download size mismatch: expected 1000, received 999", false},
      {"/other",
       "update integrity: SHA-256 mismatch: expected " + sha256_hex(image) + ", received " +
           sha256_hex(std::string(1000, 'o')),
       false},
      {"/gone", "http: HTTP status 404 Not Found for url (" + server_.url("/gone") + ")", false},
  };
  for (const Row& row : rows) {
    auto staged = stage(release(image, row.path));
    ASSERT_FALSE(staged) << row.path;
    EXPECT_EQ(staged.error().message(), row.message);
    EXPECT_EQ(std::filesystem::exists(part()), row.part_left) << row.path;
    EXPECT_FALSE(std::filesystem::exists(authenticated())) << row.path;
  }
}

TEST_F(StagingTest, NothingIsFetchedBeforeTheDescriptionIsProven) {
  serve("/a.dmg", "x");
  server_.start();
  struct Row {
    std::function<void(UpdateInfo&)> change;
    std::string key;
    const char* message;
  };
  const Row rows[] = {
      {[](UpdateInfo& i) { i.asset.sha256.reset(); }, key_text_,
       "update integrity: feed asset has no SHA-256; refusing an unverifiable download"},
      {{}, "not a key", "update authenticity: invalid public key: invalid symbol ' ' at offset 3"},
      {{}, other_key(), "update authenticity: asset signature verification failed"},
      // Signed, but for a channel whose releases are not notarized.
      {[](UpdateInfo& i) { i.channel = "beta"; }, key_text_,
       "update authenticity: release channel \"beta\" does not match this build's channel "
       "\"stable\""},
  };
  for (const Row& row : rows) {
    UpdateInfo r = release("x", "/a.dmg", row.change);
    auto staged = stage_update_with_public_key(
        r, dir_.path(), [](const UpdateStatus&) -> std::expected<void, UpdateError> { return {}; },
        row.key);
    ASSERT_FALSE(staged);
    EXPECT_EQ(staged.error().message(), row.message);
  }
  UpdateInfo unsigned_release = release("x", "/a.dmg");
  unsigned_release.asset.signature.reset();
  EXPECT_EQ(stage(unsigned_release).error().message(),
            "update authenticity: feed asset has no Ed25519 signature; refusing automatic staging");
  EXPECT_EQ(server_.requests(), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "downloads"));
}

TEST_F(StagingTest, AFailedStatusSaveEndsTheDownload) {
  const std::string image(1000, 'i');
  serve("/a.dmg", image);
  server_.start();
  auto staged = stage_update_with_public_key(
      release(image, "/a.dmg"), dir_.path(),
      [](const UpdateStatus&) -> std::expected<void, UpdateError> {
        return std::unexpected(UpdateError::io("disk full"));
      },
      key_text_);
  ASSERT_FALSE(staged);
  EXPECT_EQ(staged.error().message(), "io: disk full");
  EXPECT_TRUE(std::filesystem::exists(part())) << "left as it was for the next download";
}

// Bytes written one small piece at a time, `pause` apart, until `total`.
void trickle(httplib::Response& res, std::size_t total, std::size_t piece,
             std::chrono::milliseconds pause) {
  res.set_chunked_content_provider("application/octet-stream",
                                   [=](size_t offset, httplib::DataSink& sink) {
                                     if (offset >= total) {
                                       sink.done();
                                       return true;
                                     }
                                     std::this_thread::sleep_for(pause);
                                     const std::string bytes(std::min(piece, total - offset), 'i');
                                     return sink.write(bytes.data(), bytes.size());
                                   });
}

TEST_F(StagingTest, SlowServersAreCutOffAndKeepThePart) {
  const std::string image(100000, 'i');
  server_.routes().Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/octet-stream",
                                     [this](size_t, httplib::DataSink& sink) {
                                       sink.write("iiii", 4);
                                       stall_.wait();
                                       sink.done();
                                       return true;
                                     });
  });
  // Never idle for long, yet far below the low-speed floor.
  server_.routes().Get("/trickle", [](const httplib::Request&, httplib::Response& res) {
    trickle(res, 100000, 1, std::chrono::milliseconds(20));
  });
  // Fast enough for the floor, yet longer than the whole deadline.
  server_.routes().Get("/steady", [](const httplib::Request&, httplib::Response& res) {
    trickle(res, 100000, 2000, std::chrono::milliseconds(20));
  });
  server_.start();

  struct Row {
    const char* path;
    std::function<void(DownloadOptions&)> limit;
    const char* message_start;
  };
  const Row rows[] = {
      {"/stall", [](DownloadOptions& o) { o.read_timeout = std::chrono::milliseconds(300); },
       "http: Timeout was reached: no data received for 300 ms"},
      {"/trickle",
       [](DownloadOptions& o) {
         o.low_speed_bytes_per_second = 1024;
         o.low_speed_window = std::chrono::milliseconds(300);
       },
       "http: Timeout was reached: fewer than 1024 bytes per second for 300 ms"},
      {"/steady", [](DownloadOptions& o) { o.deadline = std::chrono::milliseconds(500); },
       "http: Timeout was reached"},
  };
  const DownloadOptions generous = options_;
  for (const Row& row : rows) {
    options_ = generous;
    row.limit(options_);
    const auto started = std::chrono::steady_clock::now();
    auto staged = stage(release(image, row.path));
    ASSERT_FALSE(staged) << row.path;
    EXPECT_EQ(staged.error().kind(), UpdateError::Kind::Http) << staged.error().message();
    EXPECT_TRUE(staged.error().message().starts_with(row.message_start))
        << staged.error().message();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3)) << row.path;
    const std::string left = read_file(part());
    EXPECT_FALSE(left.empty()) << "a failed transfer leaves the part file as it was";
    EXPECT_LT(left.size(), image.size());
  }
}

TEST_F(StagingTest, AnImageWithoutASignedSizeIsBounded) {
  serve("/big", std::string(5000, 'b'), true);
  server_.start();
  options_.max_unsized_bytes = 1000;
  auto staged =
      stage(release(std::string(5000, 'b'), "/big", [](UpdateInfo& i) { i.asset.size.reset(); }));
  ASSERT_FALSE(staged);
  EXPECT_EQ(staged.error().message(),
            "update integrity: download exceeds 1000 bytes without a signed size");
  EXPECT_FALSE(std::filesystem::exists(part()));
  EXPECT_FALSE(std::filesystem::exists(authenticated()));

  // The production bound is fixed: 1 GiB.
  EXPECT_EQ(DownloadOptions{}.max_unsized_bytes, std::uint64_t{1} << 30);
}

TEST_F(StagingTest, OnlyHttpsIsFetched) {
  const std::string image = "disk image bytes";
  plain_.routes().Get("/a.dmg", [image](const httplib::Request&, httplib::Response& res) {
    res.set_content(image, "application/octet-stream");
  });
  plain_.start();
  const std::string plain_url = plain_.url("/a.dmg");
  server_.routes().Get("/to-plain", [plain_url](const httplib::Request&, httplib::Response& res) {
    res.set_redirect(plain_url);
  });
  server_.start();

  const std::string refusal = "http: refusing to fetch " + plain_url + ": only https is allowed";
  auto direct = stage(release(image, "/a.dmg", [&](UpdateInfo& i) { i.asset.url = plain_url; }));
  ASSERT_FALSE(direct);
  EXPECT_EQ(direct.error().message(), refusal);
  auto redirected = stage(release(image, "/to-plain"));
  ASSERT_FALSE(redirected);
  EXPECT_EQ(redirected.error().message(), refusal);

  EXPECT_EQ(plain_.requests(), 0);
  EXPECT_FALSE(std::filesystem::exists(part()));
  EXPECT_FALSE(std::filesystem::exists(authenticated()));
}

TEST_F(StagingTest, APlantedLinkAtThePartFileIsReplacedNotFollowed) {
  const std::string image = "disk image bytes";
  serve("/a.dmg", image);
  server_.start();
  const auto victim = dir_ / "victim";
  std::ofstream(victim) << "precious";
  std::filesystem::create_directories(part().parent_path());
  std::filesystem::create_symlink(victim, part());

  auto staged = stage(release(image, "/a.dmg"));
  ASSERT_TRUE(staged) << staged.error().message();
  EXPECT_EQ(read_file(victim), "precious");
  EXPECT_EQ(read_file(authenticated()), image);
  EXPECT_FALSE(std::filesystem::is_symlink(authenticated()));
}

TEST(StagedArtifactTest, VerifyFilePromoteAndStagedPath) {
  morv_testing::TempDir dir;
  const auto image = dir / "authenticated/0.3.0/Morv.dmg";
  std::filesystem::create_directories(image.parent_path());
  std::ofstream(image) << "abc";
  const std::string abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

  EXPECT_TRUE(verify_file(image, 3, abc));
  EXPECT_TRUE(verify_file(image, std::nullopt, abc));
  EXPECT_EQ(verify_file(image, 4, abc).error().message(),
            "update integrity: cached artifact size mismatch");
  EXPECT_EQ(verify_file(image, 3, std::string(64, 'a')).error().message(),
            "update integrity: cached artifact hash mismatch");
  EXPECT_EQ(verify_file(dir / "absent", 3, abc).error().message(), "io: No such file or directory");

  UpdateInfo r;
  r.version = SemVer::parse("0.3.0").value();
  std::filesystem::create_directories(dir / "verified/0.3.0");
  std::ofstream(dir / "verified/0.3.0/Morv.dmg") << "older";
  auto promoted = promote_verified_artifact(r, dir.path(), image);
  ASSERT_TRUE(promoted) << promoted.error().message();
  EXPECT_EQ(*promoted, dir / "verified/0.3.0/Morv.dmg");
  EXPECT_EQ(read_file(*promoted), "abc");
  EXPECT_FALSE(std::filesystem::exists(image));

  EXPECT_EQ(staged_path(UpdateStatus::Staged{"0.3.0", *promoted}).value(), *promoted);
  EXPECT_EQ(staged_path(UpdateStatus::Installing{"0.3.0"}).error().message(),
            "update install: internal update transaction lost its staged artifact");
}

}  // namespace
}  // namespace morv_update
