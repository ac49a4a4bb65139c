// Our semantic versions: what parses, how versions order, and which texts
// may name a file.
#include "morv_update/semver.hpp"

#include <gtest/gtest.h>

namespace morv_update {
namespace {

SemVer v(const char* text) { return SemVer::parse(text).value(); }

TEST(SemVerTest, ParsesAndPrintsCanonically) {
  const char* good[] = {"0.2.0",     "1.2.3-rc.1",   "1.2.3-rc.1+build.5",
                        "1.2.3+001", "1.0.0-x-y.0a", "18446744073709551615.0.0"};
  for (const char* text : good) {
    auto parsed = SemVer::parse(text);
    ASSERT_TRUE(parsed) << text << ": " << parsed.error();
    EXPECT_EQ(parsed->to_string(), text);
  }
  EXPECT_EQ(v("1.2.3-rc.1+b").marketing(), "1.2.3");
}

TEST(SemVerTest, Refusals) {
  struct Row {
    const char* text;
    const char* reason;
  };
  const Row rows[] = {
      {"", "empty string, expected a semver version"},
      {"1.2", "unexpected end of input after minor version number"},
      {"01.2.3", "invalid leading zero in major version number"},
      {"1.2.3-01", "invalid leading zero in pre-release identifier"},
      {"1.2.3-", "empty identifier segment in pre-release identifier"},
      {"1.2.3-a..b", "empty identifier segment in pre-release identifier"},
      {"1.2.3+a/b", "unexpected character '/' in build metadata"},
      {"1.2.3-../../x", "empty identifier segment in pre-release identifier"},
      {"1.2.3-a/b", "unexpected character '/' in pre-release identifier"},
      {"1.2.3-\xc3\xa9", "unexpected byte 0xc3 in pre-release identifier"},
      {"1.2.3 ", "unexpected character ' ' after patch version number"},
      {"v1.2.3", "unexpected character 'v' while parsing major version number"},
      {"18446744073709551616.0.0", "value of major version number exceeds u64::MAX"},
  };
  for (const Row& row : rows) {
    auto parsed = SemVer::parse(row.text);
    ASSERT_FALSE(parsed) << row.text;
    EXPECT_EQ(parsed.error(), row.reason) << row.text;
  }
}

TEST(SemVerTest, PrecedenceWithBuildAsLastTieBreak) {
  // Each is below the next.
  const char* ascending[] = {
      "0.2.0-alpha",  "0.2.0-alpha.1", "0.2.0-alpha.beta",
      "0.2.0-beta.2", "0.2.0-beta.11", "0.2.0-rc.1",
      "0.2.0",        "0.2.0+1",       "0.2.0+2",
      "0.2.0+10",     "0.2.0+a",       "0.3.0-beta.1",
      "0.3.0",        "0.10.0",        "1.0.0",
  };
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    EXPECT_LT(v(ascending[i]), v(ascending[i + 1])) << ascending[i] << " < " << ascending[i + 1];
  }
  EXPECT_EQ(v("0.2.0+01"), v("0.2.0+01"));
  EXPECT_NE(v("0.2.0+1"), v("0.2.0+01"));
}

TEST(SemVerTest, OnlyVersionsNameFiles) {
  EXPECT_EQ(version_path_component("0.3.0-beta.1").value(), "0.3.0-beta.1");
  for (const char* text : {"..", "../0.3.0", "0.3.0/x", "0.3.0-a/../b", "0.3.0\n", ""}) {
    auto component = version_path_component(text);
    ASSERT_FALSE(component) << text;
    EXPECT_EQ(component.error().kind(), UpdateError::Kind::Parse) << text;
  }
}

}  // namespace
}  // namespace morv_update
