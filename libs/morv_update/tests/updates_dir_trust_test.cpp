// The updates directory is trusted only while it is private: the update
// lock, and with it every step that reads transaction files, is refused
// otherwise, and so is every step whose own directory in it is not.
#include "morv_update/updates_dir_trust.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "morv_core/log.hpp"
#include "morv_testing/temp_dir.hpp"
#include "morv_update/install_manifest.hpp"
#include "morv_update/launch_health.hpp"
#include "morv_update/staging.hpp"
#include "morv_update/update_installer.hpp"
#include "signing_key.hpp"
#include "test_transaction.hpp"

namespace morv_update {
namespace {

namespace fs = std::filesystem;

TEST(UpdatesDirTrustTest, OnlyAPrivateDirectoryGivesTheLock) {
  struct Row {
    const char* what;
    std::function<void(const fs::path& updates)> make;
    const char* offender;  // relative to the temporary directory; null: trusted
    const char* reason;
    bool needs_root;
  };
  const Row rows[] = {
      {"fresh", [](const fs::path&) {}, nullptr, nullptr, false},
      {"group-writable updates directory",
       [](const fs::path& u) {
         fs::create_directories(u);
         ::chmod(u.c_str(), 0775);
       },
       "updates", "writable by group or others", false},
      {"world-writable transactions",
       [](const fs::path& u) {
         fs::create_directories(u / "transactions");
         ::chmod((u / "transactions").c_str(), 0777);
       },
       "updates/transactions", "writable by group or others", false},
      {"transactions is a link",
       [](const fs::path& u) {
         fs::create_directories(u.parent_path() / "elsewhere");
         fs::create_directories(u);
         fs::create_directory_symlink(u.parent_path() / "elsewhere", u / "transactions");
       },
       "updates/transactions", "not a directory", false},
      {"owned by another user",
       [](const fs::path& u) {
         fs::create_directories(u / "transactions");
         EXPECT_EQ(::chown((u / "transactions").c_str(), 65534, 65534), 0);
       },
       "updates/transactions", "owned by another user", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    if (row.needs_root && ::geteuid() != 0) continue;
    morv_testing::TempDir dir;
    const fs::path updates = dir / "updates";
    row.make(updates);
    morv_core::log::LogCapture capture;
    auto lock = acquire_update_transaction_lock(updates);
    if (!row.offender) {
      ASSERT_TRUE(lock) << lock.error().message();
      EXPECT_TRUE(*lock);
      continue;
    }
    ASSERT_FALSE(lock);
    EXPECT_EQ(lock.error().message(), std::string("update install: untrusted updates directory ") +
                                          (dir / row.offender).string() + ": " + row.reason);
    EXPECT_FALSE(fs::exists(updates / "transactions/update.lock"));
    const auto records = capture.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, morv_core::log::Level::Error);
    EXPECT_EQ(records[0].message, "untrusted updates directory");
  }
}

// Each directory below the updates directory that an update step reads,
// writes or runs from gets the check the updates directory gets, before
// the step puts anything into it.
TEST(UpdatesDirTrustTest, EveryDirectoryAStepUsesIsCheckedFirst) {
  static constexpr const char* kId = "0123456789abcdef0123456789abcdef";
  struct Row {
    const char* what;
    fs::path spoiled;  // relative to the updates directory
    std::function<std::expected<void, UpdateError>(const fs::path& root)> step;
    bool other_owner;  // root only: the directory belongs to another user
  };
  const auto release = [] {
    UpdateInfo r;
    r.current_version = SemVer::parse("0.2.0").value();
    r.version = SemVer::parse("0.3.0").value();
    r.asset.url = "https://127.0.0.1:9/Morv.dmg";
    r.asset.size = 5;
    r.asset.sha256 = std::string(64, 'a');
    return r;
  };
  // A transaction of 0.3.0 over root/Applications/Morv.app, in `phase`.
  const auto transaction = [](const fs::path& root, InstallPhase phase) {
    testing::write_test_transaction(root / "updates", root / "Applications", kId, "0.3.0", phase);
    return root / "updates/transactions" / install_manifest_file_name(kId);
  };
  const auto finish = [&](const fs::path& root) {
    return invoke_install_helper(transaction(root, InstallPhase::Prepared), root / "updates");
  };
  const auto count = [&](const fs::path& root) -> std::expected<void, UpdateError> {
    transaction(root, InstallPhase::Ready);
    auto counted = record_launch_and_maybe_rollback(root / "updates", "0.3.0");
    if (!counted) return std::unexpected(counted.error());
    return {};
  };
  const auto confirm = [&](const fs::path& root) -> std::expected<void, UpdateError> {
    transaction(root, InstallPhase::Ready);
    auto marked = mark_version_healthy(root / "updates", "0.3.0");
    if (!marked) return std::unexpected(marked.error());
    return {};
  };
  const auto stage = [&](const fs::path& root) -> std::expected<void, UpdateError> {
    testing::SigningKey key;
    UpdateInfo r = release();
    key.sign_asset(r);
    auto staged = stage_update_with_public_key(
        r, root / "updates",
        [](const UpdateStatus&) -> std::expected<void, UpdateError> { return {}; },
        key.public_key_text());
    if (!staged) return std::unexpected(staged.error());
    return {};
  };
  const auto promote = [&](const fs::path& root) -> std::expected<void, UpdateError> {
    std::ofstream(root / "Morv.dmg") << "image";
    auto promoted = promote_verified_artifact(release(), root / "updates", root / "Morv.dmg");
    if (!promoted) return std::unexpected(promoted.error());
    return {};
  };
  const auto install = [&](const fs::path& root) {
    return MacOsUpdateInstaller(root / "Applications/Morv.app/Contents/MacOS/morv-native")
        .install(release(), root / "Morv.dmg", root / "updates");
  };
  const Row rows[] = {
      {"the install program's copy", fs::path("helpers/0.3.0"), finish, false},
      {"the install program's copy, another user's", fs::path("helpers/0.3.0"), finish, true},
      {"the prepared copy", fs::path("prepared") / kId, finish, false},
      {"the launch counters", "health", count, false},
      {"the health markers", "health", confirm, false},
      {"the partial download", "downloads", stage, false},
      {"the authenticated image", "authenticated/0.3.0", stage, false},
      {"the verified image", "verified/0.3.0", promote, false},
      {"the install mount", "mounts", install, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    if (row.other_owner && ::geteuid() != 0) continue;
    morv_testing::TempDir dir;
    const fs::path spoiled = dir / "updates" / row.spoiled;
    ASSERT_TRUE(make_private_updates_dir(dir / "updates", "transactions"));
    fs::create_directories(spoiled);
    fs::permissions(spoiled, fs::perms::all);
    if (row.other_owner) {
      ASSERT_EQ(::chown(spoiled.c_str(), 65534, 65534), 0);
    }
    morv_core::log::LogCapture capture;
    auto done = row.step(dir.path());
    if (done) {
      ADD_FAILURE() << "the step went ahead";
      continue;
    }
    EXPECT_EQ(done.error().message(),
              "update install: untrusted updates directory " + spoiled.string() + ": " +
                  (row.other_owner ? "owned by another user" : "writable by group or others"));
    EXPECT_TRUE(fs::is_empty(spoiled)) << "nothing was put into it";
    const auto records = capture.records();
    EXPECT_EQ(records.empty() ? "" : records.back().message, "untrusted updates directory");
  }
}

TEST(UpdatesDirTrustTest, DirectoriesAreCreatedPrivateWhateverTheUmask) {
  morv_testing::TempDir dir;
  const mode_t old = ::umask(0);
  auto lock = acquire_update_transaction_lock(dir / "data/morv/updates");
  ::umask(old);
  ASSERT_TRUE(lock) << lock.error().message();
  struct stat info {};
  ASSERT_EQ(::stat((dir / "data/morv/updates/transactions").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

}  // namespace
}  // namespace morv_update
