// Reading the release feed and deciding whether it offers a newer release.
#include <gtest/gtest.h>

#include "morv_update/update_feed.hpp"
#include "morv_update/update_info.hpp"

namespace morv_update {
namespace {

std::expected<std::optional<UpdateInfo>, UpdateError> decide(const std::string& feed_text,
                                                             const char* running = "0.2.0") {
  auto feed = parse_update_feed(feed_text);
  if (!feed) return std::unexpected(feed.error());
  return update_info_from_feed(running, *feed);
}

const std::string kArm =
    R"("assets":{"macos-aarch64":{"url":"https://h/a.dmg","sha256":"ab","size":3,"signature":"s"}})";

TEST(FeedTest, WhichVersionsAreOffered) {
  struct Row {
    const char* version;
    const char* running;
    const char* offered;  // null: no update
    const char* why;
  };
  const Row rows[] = {
      {"v0.3.0", "0.2.0", "0.3.0", "leading v dropped"},
      {"vv0.3.0", "v0.2.0", "0.3.0", "every leading v, on both sides"},
      {"0.2.0", "0.2.0", nullptr, "same version"},
      {"0.2.0+1", "0.2.0", "0.2.0+1", "build metadata breaks the tie"},
      {"0.3.0-beta.1", "0.2.0", "0.3.0-beta.1", "a pre-release of a later version"},
      {"0.2.0-rc.1", "0.2.0", nullptr, "a pre-release of the running version is older"},
      {"0.1.9", "0.2.0", nullptr, "older"},
  };
  for (const Row& row : rows) {
    auto info =
        decide(std::string(R"({"version":")") + row.version + "\"," + kArm + "}", row.running);
    ASSERT_TRUE(info) << row.why << ": " << info.error().message();
    if (!row.offered) {
      EXPECT_FALSE(info->has_value()) << row.why;
      continue;
    }
    ASSERT_TRUE(info->has_value()) << row.why;
    EXPECT_EQ((*info)->version.to_string(), row.offered) << row.why;
    EXPECT_EQ((*info)->current_version.to_string(), "0.2.0") << row.why;
  }
}

TEST(FeedTest, ChosenReleaseCarriesTheFeedsFields) {
  auto info =
      decide(R"({"schema_version":1,"channel":"beta","version":"0.3.0","minimum_macos":"12.0",
    "notes":"n","notes_url":null,"published_at":"2026-01-01","unknown":{"x":[1]},
    "assets":{"macos_arm64":{"url":"https://h/a.dmg","size":null,"extra":1},
              "macos-x86_64":{"url":"https://h/x.dmg"}}})");
  ASSERT_TRUE(info && info->has_value());
  const UpdateInfo& r = **info;
  EXPECT_EQ(r.asset, (UpdateAsset{"https://h/a.dmg", std::nullopt, std::nullopt, std::nullopt}));
  EXPECT_EQ(r.architecture, "macos-aarch64");
  EXPECT_EQ(r.channel, "beta");
  EXPECT_EQ(r.schema_version, 1u);
  EXPECT_EQ(r.minimum_macos, "12.0");
  EXPECT_EQ(r.notes, "n");
  EXPECT_EQ(r.notes_url, std::nullopt);

  auto defaults = decide(
      R"({"schema_version":null,"channel":null,"version":"0.3.0","macos_arm64":"https://h/legacy.dmg"})");
  ASSERT_TRUE(defaults && defaults->has_value());
  EXPECT_EQ((*defaults)->channel, "stable");
  EXPECT_EQ((*defaults)->schema_version, 0u);
  EXPECT_EQ((*defaults)->asset, (UpdateAsset{"https://h/legacy.dmg", {}, {}, {}}))
      << "the legacy URL stands alone, without hash or signature";
}

TEST(FeedTest, Refusals) {
  struct Row {
    std::string feed;
    const char* message;
  };
  const Row rows[] = {
      {R"({"schema_version":2,"version":"0.3.0"})",
       "unsupported update: feed schema 2 is newer than supported schema 1"},
      {R"({"version":"0.3.0","assets":{"macos-x86_64":{"url":"https://h/x.dmg"}},"macos_x64":"u"})",
       "unsupported update: no update asset for this architecture"},
      {R"({"version":"0.3.0","assets":{"macos-aarch64":null,"macos_arm64":{"url":"u"}}})",
       "parse: duplicate field `macos-aarch64` at line 1 column 51"},
      {R"({"version":"0.3.0","version":"0.4.0"})",
       "parse: duplicate field `version` at line 1 column 20"},
      {R"({"channel":"stable"})", "parse: missing field `version` at line 1 column 20"},
      {R"({"version":"0.3.x"})",
       "parse: unexpected character 'x' while parsing patch version number"},
      {R"({"version":"0.3.0","assets":{"macos-aarch64":{"sha256":"ab"}}})",
       "parse: missing field `url` at line 1 column 60"},
      {"", "parse: EOF while parsing a value at line 1 column 1"},
      {"{\"version\":\"0.3.0\",\"notes\":" + std::string(100000, '['),
       "parse: recursion limit exceeded at line 1 column 155"},
  };
  for (const Row& row : rows) {
    auto info = decide(row.feed);
    ASSERT_FALSE(info) << row.feed;
    EXPECT_EQ(info.error().message(), row.message);
  }
  UpdateFeed feed;
  feed.version = "0.3.0";
  auto running = update_info_from_feed("0.2", feed);
  ASSERT_FALSE(running);
  EXPECT_EQ(running.error().message(), "parse: unexpected end of input after minor version number");
}

}  // namespace
}  // namespace morv_update
