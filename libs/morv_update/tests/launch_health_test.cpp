// Launch counting, rollback, confirmation and quarantine on a small
// updates directory with one ready transaction: the installed Morv.app
// holds the new version, the backup the old one (each bundle's executable
// says "old" or "new").
#include "morv_update/launch_health.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "morv_testing/files.hpp"
#include "morv_testing/scoped_env.hpp"
#include "morv_testing/temp_dir.hpp"
#include "morv_update/build_settings.hpp"
#include "morv_update/status_file.hpp"

extern char** environ;

namespace morv_update {
namespace {

namespace fs = std::filesystem;

using morv_testing::read_file;

TEST(UpdateLockTest, HeldLockMakesOthersSkipAndNoChildKeepsIt) {
  morv_testing::TempDir dir;
  auto first = acquire_update_transaction_lock(dir.path());
  ASSERT_TRUE(first && *first);
  EXPECT_EQ(read_file(dir / "transactions/update.lock"), std::to_string(::getpid()));
  auto second = acquire_update_transaction_lock(dir.path());
  ASSERT_TRUE(second);
  EXPECT_FALSE(*second) << "a second holder while the first holds it";

  // A program started while the lock is held (an agent, a tool) must not
  // inherit it and keep it alive after the holder lets go.
  pid_t child = 0;
  char sleep_path[] = "/bin/sleep";
  char seconds[] = "30";
  char* argv[] = {sleep_path, seconds, nullptr};
  ASSERT_EQ(::posix_spawn(&child, sleep_path, nullptr, nullptr, argv, environ), 0);
  first->reset();
  auto third = acquire_update_transaction_lock(dir.path());
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ASSERT_TRUE(third);
  EXPECT_TRUE(*third) << "the lock outlived its holder in a child";
}

TEST(UpdateLockTest, APlantedLinkIsNotFollowed) {
  morv_testing::TempDir dir;
  fs::create_directories(dir / "transactions");
  std::ofstream(dir / "victim") << "precious";
  fs::create_symlink(dir / "victim", dir / "transactions/update.lock");
  auto lock = acquire_update_transaction_lock(dir.path());
  ASSERT_FALSE(lock);
  EXPECT_EQ(lock.error().message(), "io: Too many levels of symbolic links");
  EXPECT_EQ(read_file(dir / "victim"), "precious");
}

#if defined(MORV_TEST_SEAMS)

constexpr const char* kId = "0123456789abcdef0123456789abcdef";

class LaunchHealthTest : public ::testing::Test {
 protected:
  LaunchHealthTest() {
    env_.set("MORV_TEST_TOOL_DIR", MORV_UPDATE_STANDIN_TOOLS);
    env_.set("MORV_STANDIN_TEAM", std::string(expected_team_identifier()));
    for (const char* name : {"MORV_STANDIN_LOG", "MORV_STANDIN_MACOS", "MORV_STANDIN_ARCHS",
                             "MORV_STANDIN_CODESIGN_VERIFY", "MORV_STANDIN_SPCTL"}) {
      env_.unset(name);
    }
    updates_ = dir_ / "updates";
    const fs::path apps = dir_ / "Applications";
    manifest_.transaction_id = kId;
    manifest_.version = "0.3.0";
    manifest_.architecture = "macos-aarch64";
    manifest_.channel = "stable";
    manifest_.source_bundle = updates_ / "prepared" / kId / "Morv.app";
    manifest_.destination_bundle = apps / "Morv.app";
    manifest_.staging_bundle = apps / (std::string(".Morv.app.update-") + kId);
    manifest_.backup_bundle = apps / (std::string(".Morv.app.backup-") + kId);
    manifest_.phase = InstallPhase::Ready;
    make_bundle(manifest_.destination_bundle, "new");
    make_bundle(manifest_.backup_bundle, "old");
    EXPECT_TRUE(persist_install_manifest(manifest_file(), manifest_));
  }

  static void make_bundle(const fs::path& bundle, const std::string& which) {
    fs::create_directories(bundle / "Contents/MacOS");
    std::ofstream plist(bundle / "Contents/Info.plist");
    plist << "<plist version=\"1.0\">\n<dict>\n";
    const std::pair<const char*, std::string> keys[] = {
        {"CFBundleIdentifier", std::string(expected_bundle_identifier())},
        {"CFBundleShortVersionString", which == "new" ? "0.3.0" : "0.2.0"},
        {"CFBundleVersion", "3"},
        {"CFBundleExecutable", "Morv"},
        {"LSMinimumSystemVersion", "11.0"}};
    for (const auto& [key, value] : keys) {
      plist << "\t<key>" << key << "</key>\n\t<string>" << value << "</string>\n";
    }
    plist << "</dict>\n</plist>\n";
    std::ofstream(bundle / "Contents/MacOS/Morv") << which;
  }
  static std::string holds(const fs::path& bundle) {
    return read_file(bundle / "Contents/MacOS/Morv");
  }
  fs::path manifest_file() const {
    return updates_ / "transactions" / install_manifest_file_name(kId);
  }
  fs::path counter() const { return updates_ / "health/0.3.0.attempts.json"; }
  static std::string counter_text(const std::string& version, std::uint32_t count) {
    return "{\n  \"version\": \"" + version + "\",\n  \"attempts\": " + std::to_string(count) +
           "\n}";
  }

  morv_testing::ScopedEnv env_;
  morv_testing::TempDir dir_;
  fs::path updates_;
  InstallManifest manifest_;
};

TEST_F(LaunchHealthTest, ThirdUnconfirmedLaunchRollsBackAndQuarantines) {
  for (std::uint32_t launch = 1; launch < kLaunchLimit; ++launch) {
    auto result = record_launch_and_maybe_rollback(updates_, "0.3.0");
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_FALSE(*result);
    EXPECT_EQ(read_file(counter()), counter_text("0.3.0", launch));
  }
  EXPECT_EQ(version_is_quarantined(updates_, "0.3.0"), false);

  auto third = record_launch_and_maybe_rollback(updates_, "0.3.0");
  ASSERT_TRUE(third) << third.error().message();
  ASSERT_TRUE(*third);
  EXPECT_EQ(**third, UpdateStatus(UpdateStatus::RollbackScheduled{"0.3.0"}));
  EXPECT_EQ(holds(manifest_.destination_bundle), "old");
  EXPECT_EQ(holds(manifest_.backup_bundle), "new");
  EXPECT_EQ(load_install_manifest(manifest_file())->phase, InstallPhase::RolledBack);
  EXPECT_EQ(load_persisted_status(updates_)->value(),
            UpdateStatus(UpdateStatus::RollbackScheduled{"0.3.0"}));
  EXPECT_EQ(read_file(counter()), counter_text("0.3.0", 3));
  EXPECT_EQ(version_is_quarantined(updates_, "0.3.0"), true);

  // Rolled back: no ready transaction of the version is left to count.
  auto later = record_launch_and_maybe_rollback(updates_, "0.3.0");
  ASSERT_TRUE(later);
  EXPECT_FALSE(*later);
  EXPECT_EQ(holds(manifest_.destination_bundle), "old");
}

TEST_F(LaunchHealthTest, ConfirmationWritesMarkerAndEndsCounting) {
  ASSERT_TRUE(record_launch_and_maybe_rollback(updates_, "0.3.0"));
  ASSERT_TRUE(fs::exists(counter()));

  auto marked = mark_version_healthy(updates_, "0.3.0");
  ASSERT_TRUE(marked) << marked.error().message();
  EXPECT_TRUE(*marked);
  EXPECT_FALSE(fs::exists(counter()));
  const std::string marker = read_file(updates_ / "health/0.3.0.json");
  EXPECT_TRUE(marker.starts_with("{\n  \"version\": \"0.3.0\",\n  \"healthy_at_unix_seconds\": "))
      << marker;
  EXPECT_TRUE(
      marker.ends_with(",\n  \"transactions\": [\n    \"" + std::string(kId) + "\"\n  ]\n}"))
      << marker;

  // Confirmed: the launch check neither verifies (it would fail now) nor
  // counts, however often the version is launched.
  env_.set("MORV_STANDIN_CODESIGN_VERIFY", "fail");
  for (int launch = 0; launch < 4; ++launch) {
    auto result = record_launch_and_maybe_rollback(updates_, "0.3.0");
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_FALSE(*result);
  }
  EXPECT_FALSE(fs::exists(counter()));
  EXPECT_EQ(holds(manifest_.destination_bundle), "new");
}

TEST_F(LaunchHealthTest, CounterStartsFreshForAnotherVersionAndNeverOverflows) {
  const struct {
    std::string stored;
    std::string expected;
  } cases[] = {
      {counter_text("0.2.9", 2), counter_text("0.3.0", 1)},
      {counter_text("0.3.0", 4294967295u), counter_text("0.3.0", 4294967295u)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    fs::create_directories(counter().parent_path());
    std::ofstream(counter(), std::ios::trunc) << c.stored;
    auto result = record_launch_and_maybe_rollback(updates_, "0.3.0");
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_EQ(read_file(counter()), c.expected);
    if (c.expected.find("4294967295") != std::string::npos) {
      // Beyond the limit: the rollback happened on this launch.
      EXPECT_EQ(holds(manifest_.destination_bundle), "old");
    }
  }
}

TEST_F(LaunchHealthTest, VersionWithoutReadyTransactionIsLeftAlone) {
  // Installed by hand: no transaction of the running version.
  auto result = record_launch_and_maybe_rollback(updates_, "0.4.0");
  ASSERT_TRUE(result);
  EXPECT_FALSE(*result);
  EXPECT_FALSE(fs::exists(updates_ / "health/0.4.0.attempts.json"));
  EXPECT_EQ(mark_version_healthy(updates_, "0.4.0"), false);
  EXPECT_FALSE(fs::exists(updates_ / "health/0.4.0.json"));

  morv_testing::TempDir empty;
  EXPECT_EQ(record_launch_and_maybe_rollback(empty.path(), "0.3.0").value(), std::nullopt);
  EXPECT_TRUE(fs::is_directory(empty / "transactions"));
  EXPECT_EQ(mark_version_healthy(empty.path(), "0.3.0"), false);
  EXPECT_EQ(version_is_quarantined(empty.path(), "0.3.0"), false);
}

TEST_F(LaunchHealthTest, FailingCheckOrMissingBackupNeverCountsOrRollsBack) {
  env_.set("MORV_STANDIN_CODESIGN_VERIFY", "fail");
  for (int launch = 0; launch < 4; ++launch) {
    EXPECT_FALSE(record_launch_and_maybe_rollback(updates_, "0.3.0"));
  }
  env_.unset("MORV_STANDIN_CODESIGN_VERIFY");
  fs::remove_all(manifest_.backup_bundle);
  auto result = record_launch_and_maybe_rollback(updates_, "0.3.0");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(),
            "update install: completed update has no last-known-good backup");
  EXPECT_FALSE(fs::exists(counter()));
  EXPECT_EQ(holds(manifest_.destination_bundle), "new");
}

// A rollback is recorded before the swap, so a launch after a crash at any
// point of it finishes the rollback, and the version stays quarantined.
TEST_F(LaunchHealthTest, ARollbackInterruptedAnywhereIsFinishedByTheNextLaunch) {
  const struct {
    const char* what;
    const char* running;
    bool swapped;  // the old application is already back in place
  } cases[] = {
      {"stopped before the swap", "0.3.0", false},
      {"stopped after the swap", "0.2.0", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    make_bundle(manifest_.destination_bundle, c.swapped ? "old" : "new");
    make_bundle(manifest_.backup_bundle, c.swapped ? "new" : "old");
    manifest_.phase = InstallPhase::RollingBack;
    ASSERT_TRUE(persist_install_manifest(manifest_file(), manifest_));
    EXPECT_EQ(version_is_quarantined(updates_, "0.3.0"), true);

    auto result = record_launch_and_maybe_rollback(updates_, c.running);
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_EQ(*result, std::optional<UpdateStatus>(UpdateStatus::RollbackScheduled{"0.3.0"}));
    EXPECT_EQ(holds(manifest_.destination_bundle), "old");
    EXPECT_EQ(holds(manifest_.backup_bundle), "new");
    EXPECT_EQ(load_install_manifest(manifest_file())->phase, InstallPhase::RolledBack);
    EXPECT_EQ(version_is_quarantined(updates_, "0.3.0"), true);
  }
}

TEST_F(LaunchHealthTest, ABackupThatIsNotAnOlderVersionIsNeverSwappedIn) {
  make_bundle(manifest_.backup_bundle, "new");
  std::ofstream(manifest_.backup_bundle / "Contents/MacOS/Morv") << "stranger";
  fs::create_directories(updates_ / "health");
  std::ofstream(counter()) << counter_text("0.3.0", kLaunchLimit - 1);

  auto result = record_launch_and_maybe_rollback(updates_, "0.3.0");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(),
            "update install: last-known-good backup holds version 0.3.0, not one older than "
            "0.3.0");
  EXPECT_EQ(holds(manifest_.destination_bundle), "new");
  EXPECT_EQ(holds(manifest_.backup_bundle), "stranger");
  EXPECT_EQ(load_install_manifest(manifest_file())->phase, InstallPhase::RollingBack)
      << "recorded before the swap was tried";
  EXPECT_EQ(version_is_quarantined(updates_, "0.3.0"), true);
}

// Only this user's own directories are exchanged: a backup name that holds
// another user's application (as a shared install directory allows) is
// refused before anything moves.
TEST_F(LaunchHealthTest, AnotherUsersBackupIsNeverSwappedIn) {
  if (::geteuid() != 0) GTEST_SKIP() << "playing another user needs root";
  ASSERT_EQ(::chown(manifest_.backup_bundle.c_str(), 65534, 65534), 0);
  fs::create_directories(updates_ / "health");
  std::ofstream(counter()) << counter_text("0.3.0", kLaunchLimit - 1);

  auto result = record_launch_and_maybe_rollback(updates_, "0.3.0");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "update install: refusing to use " +
                                          manifest_.backup_bundle.string() +
                                          ": owned by another user");
  EXPECT_EQ(holds(manifest_.destination_bundle), "new");
  EXPECT_EQ(holds(manifest_.backup_bundle), "old");
}

#endif  // MORV_TEST_SEAMS

}  // namespace
}  // namespace morv_update
