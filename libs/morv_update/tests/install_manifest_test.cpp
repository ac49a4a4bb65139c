// Install transaction files: exact layout, reader acceptance and refusals
// with positions, the durable writer, and the exchange of two real
// directories.
#include "morv_update/install_manifest.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "morv_testing/files.hpp"
#include "morv_testing/temp_dir.hpp"

namespace morv_update {
namespace {

InstallManifest sample() {
  InstallManifest m;
  m.transaction_id = "0123456789abcdef0123456789abcdef";
  m.version = "0.3.0";
  m.architecture = "macos-aarch64";
  m.channel = "stable";
  m.source_bundle = "/u/prepared/0123456789abcdef0123456789abcdef/Morv.app";
  m.destination_bundle = "/Applications/Morv.app";
  m.staging_bundle = "/Applications/.Morv.app.update-0123456789abcdef0123456789abcdef";
  m.backup_bundle = "/Applications/.Morv.app.backup-0123456789abcdef0123456789abcdef";
  return m;
}

const char* const kGolden = R"({
  "schema_version": 1,
  "transaction_id": "0123456789abcdef0123456789abcdef",
  "version": "0.3.0",
  "architecture": "macos-aarch64",
  "minimum_macos": null,
  "channel": "stable",
  "source_bundle": "/u/prepared/0123456789abcdef0123456789abcdef/Morv.app",
  "destination_bundle": "/Applications/Morv.app",
  "staging_bundle": "/Applications/.Morv.app.update-0123456789abcdef0123456789abcdef",
  "backup_bundle": "/Applications/.Morv.app.backup-0123456789abcdef0123456789abcdef",
  "phase": "prepared"
})";

using morv_testing::read_file;

std::string replace(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

TEST(InstallManifestTest, GoldenLayoutWithoutFinalNewline) {
  EXPECT_EQ(install_manifest_to_json(sample()).value(), kGolden);

  InstallManifest m = sample();
  m.minimum_macos = "11.0";
  m.phase = InstallPhase::RolledBack;
  m.destination_bundle = "/Users/j\u00f6rg/Apps \"x\"/Morv.app";
  const std::string text = install_manifest_to_json(m).value();
  EXPECT_NE(text.find("  \"minimum_macos\": \"11.0\",\n"), std::string::npos);
  EXPECT_NE(text.find("\"/Users/j\u00f6rg/Apps \\\"x\\\"/Morv.app\""), std::string::npos)
      << "non-ASCII unescaped, quotes escaped";
  EXPECT_TRUE(text.ends_with("  \"phase\": \"rolled_back\"\n}"));
}

TEST(InstallManifestTest, ReaderAccepts) {
  const std::string golden = kGolden;
  struct Row {
    std::string text;
    const char* why;
  };
  const Row rows[] = {
      {golden, "the writer's own output"},
      {replace(golden, "  \"minimum_macos\": null,\n", ""), "minimum_macos may be missing"},
      {replace(golden, "\"phase\": \"prepared\"",
               "\"phase\": \"prepared\", \"note\": {\"a\": [1]}"),
       "unknown keys are skipped"},
      {golden + "\n\n  \r\n", "blank lines after the object"},
      {replace(golden, "\"phase\": \"prepared\"", "\"phase\": {\"prepared\": null}"),
       "the phase as a one-key object"},
  };
  for (const Row& row : rows) {
    auto m = install_manifest_from_json(row.text);
    ASSERT_TRUE(m) << row.why << ": " << m.error().message();
    EXPECT_EQ(*m, sample()) << row.why;
  }
}

TEST(InstallManifestTest, ReaderRefusesWithPosition) {
  const std::string golden = kGolden;
  struct Row {
    std::string text;
    const char* message;
  };
  const Row rows[] = {
      {replace(golden, "\"phase\": \"prepared\"", "\"phase\": \"Ready\""),
       "parse: unknown variant `Ready`, expected one of `prepared`, `swapped`, `ready`, "
       "`rolling_back`, `rolled_back` at line 12 column 12"},
      {replace(golden, "\"phase\": \"prepared\"", "\"phase\": \"ready\",\n  \"phase\": \"ready\""),
       "parse: duplicate field `phase` at line 13 column 3"},
      {golden + "\n{}", "parse: trailing characters at line 14 column 1"},
      {replace(golden, "  \"channel\": \"stable\",\n", ""),
       "parse: missing field `channel` at line 12 column 1"},
      {replace(golden, "\"schema_version\": 1", "\"schema_version\": 4294967296"),
       "parse: invalid value: integer `4294967296`, expected u32 at line 2 column 21"},
      {replace(golden, "\"version\": \"0.3.0\"", "\"version\": 3"),
       "parse: invalid type: integer `3`, expected a string at line 4 column 14"},
      {golden.substr(0, 40), "parse: EOF while parsing a string at line 3 column 16"},
  };
  for (const Row& row : rows) {
    auto m = install_manifest_from_json(row.text);
    ASSERT_FALSE(m) << row.text;
    EXPECT_EQ(m.error().message(), row.message);
  }
}

TEST(InstallManifestTest, PersistReplacesDurablyAndLoadsBack) {
  morv_testing::TempDir dir;
  const auto path = dir / "transactions" / install_manifest_file_name(sample().transaction_id);
  ASSERT_TRUE(persist_install_manifest(path, sample()));
  InstallManifest ready = sample();
  ready.phase = InstallPhase::Ready;
  ASSERT_TRUE(persist_install_manifest(path, ready));
  EXPECT_EQ(load_install_manifest(path).value(), ready);
  EXPECT_EQ(read_file(path), replace(kGolden, "\"prepared\"\n}", "\"ready\"\n}"));
  // Only the transaction file remains: no temporary sibling.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "transactions"),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(InstallManifestTest, PersistAndLoadFailures) {
  morv_testing::TempDir dir;
  InstallManifest bad = sample();
  bad.source_bundle = std::string("/u/\xff/Morv.app");
  const auto path = dir / "install-x.json";
  EXPECT_EQ(persist_install_manifest(path, bad).error().message(),
            "parse: path contains invalid UTF-8 characters");
  EXPECT_FALSE(std::filesystem::exists(path));

  EXPECT_EQ(persist_install_manifest("/", sample()).error().message(),
            "update install: transaction path has no parent");

  auto missing = load_install_manifest(dir / "absent.json");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "io: No such file or directory");
}

TEST(BundleSwapTest, ExchangesTwoRealDirectories) {
  morv_testing::TempDir dir;
  std::filesystem::create_directories(dir / "Morv.app/Contents");
  std::ofstream(dir / "Morv.app/Contents/old") << "old";
  std::filesystem::create_directories(dir / ".Morv.app.update-1/Contents");
  std::ofstream(dir / ".Morv.app.update-1/Contents/new") << "new";

  ASSERT_TRUE(atomic_swap_bundles(dir / "Morv.app", dir / ".Morv.app.update-1"));
  EXPECT_TRUE(std::filesystem::exists(dir / "Morv.app/Contents/new"));
  EXPECT_TRUE(std::filesystem::exists(dir / ".Morv.app.update-1/Contents/old"));
  EXPECT_FALSE(std::filesystem::exists(dir / "Morv.app/Contents/old"));
}

TEST(BundleSwapTest, RefusalsChangeNothing) {
  morv_testing::TempDir dir;
  std::filesystem::create_directories(dir / "Morv.app");
  struct Row {
    std::filesystem::path first;
    std::filesystem::path second;
    const char* message;
  };
  const Row rows[] = {
      {dir / "Morv.app", dir / "absent",
       "update install: atomic application swap failed: No such file or directory"},
      {std::string("/a\0b", 4), dir / "Morv.app",
       "update install: destination path contains a NUL byte"},
      {dir / "Morv.app", std::string("/a\0b", 4),
       "update install: staging path contains a NUL byte"},
  };
  for (const Row& row : rows) {
    auto swapped = atomic_swap_bundles(row.first, row.second);
    ASSERT_FALSE(swapped) << row.message;
    EXPECT_EQ(swapped.error().message(), row.message);
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir / "Morv.app"));
  EXPECT_FALSE(std::filesystem::exists(dir / "absent"));
}

TEST(BundleSwapTest, SyncParent) {
  morv_testing::TempDir dir;
  EXPECT_TRUE(sync_parent("/"));
  EXPECT_TRUE(sync_parent(""));
  EXPECT_TRUE(sync_parent(dir / "anything"));
  EXPECT_EQ(sync_parent(dir / "absent/child").error(),
            std::make_error_code(std::errc::no_such_file_or_directory));
}

}  // namespace
}  // namespace morv_update
