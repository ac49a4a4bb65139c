// Removing what updates leave behind must never take what a transaction,
// a rollback or the next pass may still use: a small updates directory
// holding one of each, a mount point whose image will not detach, and a
// few things that do go.
#include "morv_update/update_cleanup.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "morv_testing/scoped_env.hpp"
#include "morv_testing/temp_dir.hpp"
#include "morv_update/install_manifest.hpp"
#include "morv_update/updates_dir_trust.hpp"
#include "test_transaction.hpp"

namespace morv_update {
namespace {

namespace fs = std::filesystem;

#if defined(MORV_TEST_SEAMS)

TEST(UpdateCleanupTest, WhatMayStillBeNeededIsKept) {
  morv_testing::ScopedEnv env;
  env.set("MORV_TEST_TOOL_DIR", MORV_UPDATE_STANDIN_TOOLS);
  env.set("MORV_STANDIN_DETACH", "fail");
  env.unset("MORV_STANDIN_LOG");
  morv_testing::TempDir dir;
  const fs::path updates = dir / "updates";
  const fs::path apps = dir / "Applications";
  ASSERT_TRUE(make_private_updates_dir(updates, "transactions"));
  testing::write_test_transaction(updates, apps, "aaaa", "0.3.1", InstallPhase::Prepared);
  const InstallManifest unconfirmed =
      testing::write_test_transaction(updates, apps, "bbbb", "0.3.0", InstallPhase::Ready);
  InstallManifest bogus =
      testing::write_test_transaction(updates, apps, "dddd", "0.2.9", InstallPhase::RolledBack);
  bogus.backup_bundle = apps / "Morv.app";
  ASSERT_TRUE(persist_install_manifest(
      updates / "transactions" / install_manifest_file_name(bogus.transaction_id), bogus));

  const struct {
    const char* why;
    fs::path path;
  } kept[] = {
      {"an open transaction copies from it",
       updates / "prepared/aaaa/Morv.app/Contents/Info.plist"},
      {"an unconfirmed version may be rolled back to it",
       unconfirmed.backup_bundle / "Contents/Info.plist"},
      {"the image may still be attached there",
       updates / "mounts/install-cccc/Contents/Info.plist"},
      {"the next pass reuses an image of a version not installed",
       updates / "authenticated/0.4.0/Morv.dmg"},
      {"the next download starts it again", updates / "downloads/0.4.0.dmg.part"},
      {"a record naming the installed application is no licence to remove it",
       apps / "Morv.app/Contents/Info.plist"},
  };
  // And what goes beside them, so the pass above did run.
  const fs::path gone[] = {updates / "helpers/0.3.0/morv-update-helper",
                           updates / "verified/0.3.0/Morv.dmg",
                           updates / "prepared/eeee/Morv.app/Contents/Info.plist"};
  for (const auto& k : kept) {
    fs::create_directories(k.path.parent_path());
    std::ofstream(k.path) << "kept";
  }
  for (const auto& path : gone) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "gone";
  }
  remove_unneeded_update_files(updates);
  for (const auto& k : kept) EXPECT_TRUE(fs::exists(k.path)) << k.why;
  for (const auto& path : gone) EXPECT_FALSE(fs::exists(path)) << path;
}

#endif  // MORV_TEST_SEAMS

}  // namespace
}  // namespace morv_update
