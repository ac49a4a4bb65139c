// Version texts, the signing team in a signature report, and finding the
// application bundles of a mounted image.
#include "morv_update/bundle_checks.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "morv_testing/temp_dir.hpp"
#include "morv_update/build_settings.hpp"
#include "morv_update/bundle_verifier.hpp"

namespace morv_update {
namespace {

TEST(BundleChecksTest, NormalizeMacOsVersion) {
  struct Row {
    const char* text;
    std::optional<MacOsVersion> version;
  };
  const Row rows[] = {
      {"14", MacOsVersion{14, 0, 0}},
      {" 14.5\n", MacOsVersion{14, 5, 0}},
      {"+14.1", MacOsVersion{14, 1, 0}},
      {"11.0.1", MacOsVersion{11, 0, 1}},
      {"14.", std::nullopt},
      {"14.5.1.2", std::nullopt},
      {"", std::nullopt},
      {"14.x", std::nullopt},
      {"-14", std::nullopt},
      {"18446744073709551616", std::nullopt},
  };
  for (const Row& row : rows) {
    auto version = normalize_macos_version(row.text);
    if (row.version) {
      EXPECT_EQ(version.value(), *row.version) << row.text;
    } else {
      ASSERT_FALSE(version) << row.text;
      EXPECT_EQ(version.error().kind(), UpdateError::Kind::Parse);
    }
  }
  EXPECT_EQ(normalize_macos_version(" 14.\n").error().message(),
            "parse: invalid macOS version \" 14.\\n\"")
      << "the text as given, quoted and escaped";
}

TEST(BundleChecksTest, AppleBundleVersions) {
  for (const char* good : {"12", "1.2", "1.2.3", "0012.00000000000000000000000001"}) {
    EXPECT_TRUE(valid_apple_bundle_version(good)) << good;
  }
  for (const char* bad : {"1.2.3.4", "1..2", "1.2a", "", " 1", "1.", ".1", "-1"}) {
    EXPECT_FALSE(valid_apple_bundle_version(bad)) << bad;
  }
}

TEST(BundleChecksTest, TeamIdentifierFromTheReport) {
  const std::string team(expected_team_identifier());
  struct Row {
    std::string report;
    std::string result;
    bool ok;
  };
  const Row rows[] = {
      {"Identifier=x\n  TeamIdentifier=  " + team + "  \nTeamIdentifier=OTHER", team, true},
      {"TeamIdentifier =" + team + "\nTeamIdentifier=OTHER",
       "update authenticity: unexpected signing Team ID \"OTHER\"", false},
      {"TeamIdentifier=not set\n", "update authenticity: unexpected signing Team ID \"not set\"",
       false},
      {"TeamIdentifier=" + team + "X",
       "update authenticity: unexpected signing Team ID \"" + team + "X\"", false},
      {"TeamIdentifierX=" + team + "\nteamidentifier=" + team,
       "update authenticity: code signature has no TeamIdentifier", false},
      {"", "update authenticity: code signature has no TeamIdentifier", false},
  };
  for (const Row& row : rows) {
    auto found = require_expected_team_identifier(row.report);
    ASSERT_EQ(found.has_value(), row.ok) << row.report;
    EXPECT_EQ(row.ok ? *found : found.error().message(), row.result);
  }
}

TEST(BundleChecksTest, FindMorvApps) {
  morv_testing::TempDir dir;
  std::filesystem::create_directories(dir / "Morv.app/Contents/Morv.app");
  std::filesystem::create_directories(dir / "folder/deeper/Morv.app");
  std::filesystem::create_directories(dir / "elsewhere");
  std::filesystem::create_directory_symlink(dir / "Morv.app", dir / "elsewhere/Morv.app");
  std::ofstream(dir / "folder/Morv.app.txt") << "";
  auto apps = find_morv_apps(dir.path());
  ASSERT_TRUE(apps);
  std::sort(apps->begin(), apps->end());
  EXPECT_EQ(*apps,
            (std::vector<std::filesystem::path>{dir / "Morv.app", dir / "folder/deeper/Morv.app"}))
      << "a nested bundle and a link are not counted";
  EXPECT_FALSE(find_morv_apps(dir / "absent"));
}

}  // namespace
}  // namespace morv_update
