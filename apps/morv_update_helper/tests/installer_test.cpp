// The desktop program's side of an install: an image (a stand-in, a tar
// archive) holding the new Morv.app, an installed old Morv.app carrying the
// built install program in Contents/Helpers, and the installer run as if
// from inside the installed bundle.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "morv_testing/files.hpp"
#include "morv_testing/scoped_env.hpp"
#include "morv_testing/temp_dir.hpp"
#include "morv_update/build_settings.hpp"
#include "morv_update/install_manifest.hpp"
#include "morv_update/install_siblings.hpp"
#include "morv_update/update_installer.hpp"
#include "test_bundle.hpp"

namespace morv_update {
namespace {

namespace fs = std::filesystem;

TEST(RunningBundleTest, OnlyAnEnclosingMorvAppIsATarget) {
  const struct {
    const char* executable;
    const char* bundle;  // empty: refused
  } cases[] = {
      {"/Applications/Morv.app/Contents/MacOS/morv-native", "/Applications/Morv.app"},
      {"/Applications/Other.app/Contents/MacOS/morv-native", ""},
      // The nearest bundle decides, even inside a Morv.app.
      {"/Applications/Morv.app/Contents/Helpers/Tool.app/Contents/MacOS/tool", ""},
      {"/home/dev/build/apps/morv-native", ""},
      {"/opt/.app/Morv.app/morv-native", "/opt/.app/Morv.app"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.executable);
    auto bundle = running_bundle(c.executable);
    if (*c.bundle) {
      ASSERT_TRUE(bundle) << bundle.error().message();
      EXPECT_EQ(*bundle, fs::path(c.bundle));
    } else {
      ASSERT_FALSE(bundle);
      EXPECT_EQ(bundle.error().message(),
                "update install: Morv is not running from Morv.app; refusing to replace an "
                "unknown target");
    }
  }
}

#if defined(MORV_TEST_SEAMS)

using morv_testing::read_file;

class InstallerTest : public ::testing::Test {
 protected:
  InstallerTest() {
    env_.set("MORV_TEST_TOOL_DIR", MORV_UPDATE_STANDIN_TOOLS);
    env_.set("MORV_STANDIN_TEAM", std::string(expected_team_identifier()));
    for (const char* name :
         {"MORV_STANDIN_LOG", "MORV_STANDIN_MACOS", "MORV_STANDIN_ARCHS",
          "MORV_STANDIN_CODESIGN_VERIFY", "MORV_STANDIN_SPCTL", "MORV_STANDIN_ATTACH",
          "MORV_STANDIN_DETACH", "MORV_STANDIN_DITTO_BEFORE", "MORV_TEST_HELPER_STOP_AT"}) {
      env_.unset(name);
    }
    installed_ = dir_ / "Applications/Morv.app";
    make_bundle(installed_, "old");
    fs::create_directories(installed_ / "Contents/Helpers");
    fs::copy_file(MORV_UPDATE_HELPER_BINARY, installed_ / "Contents/Helpers/morv-update-helper");
    updates_ = dir_ / "updates";
    release_.version = SemVer::parse("0.3.0").value();
    release_.current_version = SemVer::parse("0.2.0").value();
    release_.architecture = "macos-aarch64";
  }

  static void make_bundle(const fs::path& bundle, const std::string& which) {
    morv_update::testing::write_test_bundle(bundle, which == "new" ? "0.3.0" : "0.2.0", "3", which);
  }
  static std::string holds(const fs::path& bundle) {
    return read_file(bundle / "Contents/MacOS/Morv");
  }

  // An image holding `count` new bundles.
  fs::path make_image(int count) {
    const fs::path content = dir_ / "image";
    fs::remove_all(content);
    for (int i = 0; i < count; ++i) make_bundle(content / std::to_string(i) / "Morv.app", "new");
    fs::create_directories(content);
    const fs::path image = dir_ / "Morv.dmg";
    const std::string command = "tar -cf '" + image.string() + "' -C '" + content.string() + "' .";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return image;
  }

  std::expected<void, UpdateError> install(const fs::path& image) const {
    return MacOsUpdateInstaller(installed_ / "Contents/MacOS/Morv")
        .install(release_, image, updates_);
  }

  // A transaction of 0.3.0 over the installed application, in phase
  // prepared, as the installer writes it.
  InstallManifest prepared_record() const {
    InstallManifest m;
    m.transaction_id = "0123456789abcdef0123456789abcdef";
    m.version = "0.3.0";
    m.architecture = "macos-aarch64";
    m.channel = "stable";
    m.source_bundle = updates_ / "prepared" / m.transaction_id / "Morv.app";
    m.destination_bundle = installed_;
    m.staging_bundle =
        fresh_sibling_path(installed_.parent_path(), InstallSibling::Staging, m.transaction_id);
    m.backup_bundle =
        fresh_sibling_path(installed_.parent_path(), InstallSibling::Backup, m.transaction_id);
    return m;
  }

  std::vector<InstallManifest> transactions() const {
    std::vector<InstallManifest> found;
    if (!fs::exists(updates_ / "transactions")) return found;
    for (const auto& entry : fs::directory_iterator(updates_ / "transactions")) {
      if (entry.path().extension() == ".json" &&
          entry.path().filename().string().starts_with("install-")) {
        found.push_back(load_install_manifest(entry.path()).value());
      }
    }
    return found;
  }

  morv_testing::ScopedEnv env_;
  morv_testing::TempDir dir_{"morv-installer"};
  fs::path installed_;
  fs::path updates_;
  UpdateInfo release_;
};

TEST_F(InstallerTest, InstallsThroughTheBundledProgramKeepingTheOldOne) {
  auto done = install(make_image(1));
  ASSERT_TRUE(done) << done.error().message();
  EXPECT_EQ(holds(installed_), "new");
  const auto all = transactions();
  ASSERT_EQ(all.size(), 1u);
  const InstallManifest& t = all.front();
  EXPECT_EQ(t.phase, InstallPhase::Ready);
  EXPECT_EQ(t.transaction_id.size(), 32u);
  EXPECT_EQ(t.version, "0.3.0");
  EXPECT_EQ(t.destination_bundle, installed_);
  EXPECT_EQ(holds(t.backup_bundle), "old");
  EXPECT_FALSE(fs::exists(t.staging_bundle));
  EXPECT_TRUE(is_sibling_name(t.staging_bundle.filename().string(), InstallSibling::Staging,
                              t.transaction_id));
  EXPECT_TRUE(is_sibling_name(t.backup_bundle.filename().string(), InstallSibling::Backup,
                              t.transaction_id));
  EXPECT_EQ(holds(t.source_bundle), "new");
  EXPECT_TRUE(fs::is_empty(updates_ / "mounts"));

  struct stat copy {};
  ASSERT_EQ(::stat((updates_ / "helpers/0.3.0/morv-update-helper").c_str(), &copy), 0);
  struct stat original {};
  ASSERT_EQ(::stat(MORV_UPDATE_HELPER_BINARY, &original), 0);
  EXPECT_EQ(copy.st_mode & 07777, original.st_mode & 07777);
}

TEST_F(InstallerTest, FailuresNameTheirCauseAndKeepTheInstalledApplication) {
  const struct {
    const char* what;
    int bundles_in_image;
    bool remove_helper;
    std::string message;  // prefix of the error's text
    bool leaves_prepared_transaction;
  } cases[] = {
      {"empty image", 0, false, "update integrity: expected one installable Morv.app, found 0",
       false},
      {"two bundles", 2, false, "update integrity: expected one installable Morv.app, found 2",
       false},
      {"no install program", 1, true,
       "update install: update helper is missing from " +
           (installed_ / "Contents/Helpers/morv-update-helper").string(),
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.remove_helper) fs::remove(installed_ / "Contents/Helpers/morv-update-helper");
    fs::remove_all(updates_);
    auto done = install(make_image(c.bundles_in_image));
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().message(), c.message);
    EXPECT_EQ(holds(installed_), "old");
    EXPECT_TRUE(fs::is_empty(updates_ / "mounts"));
    const auto all = transactions();
    EXPECT_EQ(all.size(), c.leaves_prepared_transaction ? 1u : 0u);
    if (!all.empty()) {
      EXPECT_EQ(all.front().phase, InstallPhase::Prepared);
    }
  }
}

// A transaction file is outside input for the recovery pass: a record the
// install program would refuse is refused before anything is copied or run.
TEST_F(InstallerTest, InvalidRecordIsRefusedBeforeAnythingRuns) {
  InstallManifest m = prepared_record();
  m.staging_bundle = dir_ / "elsewhere" / (".Morv.app.update-" + m.transaction_id);
  const fs::path file = updates_ / "transactions" / install_manifest_file_name(m.transaction_id);
  ASSERT_TRUE(persist_install_manifest(file, m));
  auto done = invoke_install_helper(file, updates_);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().message(),
            "update install: install staging and backup must be siblings of Morv.app");
  EXPECT_FALSE(fs::exists(updates_ / "helpers"));
  EXPECT_EQ(load_install_manifest(file)->phase, InstallPhase::Prepared);

  m.staging_bundle = prepared_record().staging_bundle;
  m.version = "../../0.3.0";
  ASSERT_TRUE(persist_install_manifest(file, m));
  EXPECT_FALSE(invoke_install_helper(file, updates_));
  EXPECT_FALSE(fs::exists(updates_ / "helpers"));
  EXPECT_EQ(holds(installed_), "old");
}

// An earlier build recorded plain sibling names. Its transaction, stopped
// before or after the exchange, is finished by the recovery at the next
// launch, which runs the install program of whichever application is
// installed by then.
TEST_F(InstallerTest, AnEarlierBuildsUnfinishedTransactionIsFinished) {
  const fs::path apps = installed_.parent_path();
  const struct {
    const char* what;
    InstallPhase phase;
    std::string installed;  // the staging name holds the other one
  } cases[] = {
      {"stopped before the exchange", InstallPhase::Prepared, "old"},
      {"stopped after the exchange", InstallPhase::Swapped, "new"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(updates_);
    fs::remove_all(apps);
    InstallManifest m = prepared_record();
    m.staging_bundle = apps / (".Morv.app.update-" + m.transaction_id);
    m.backup_bundle = apps / (".Morv.app.backup-" + m.transaction_id);
    m.phase = c.phase;
    make_bundle(m.source_bundle, "new");
    make_bundle(installed_, c.installed);
    fs::create_directories(installed_ / "Contents/Helpers");
    fs::copy_file(MORV_UPDATE_HELPER_BINARY, installed_ / "Contents/Helpers/morv-update-helper");
    if (c.phase == InstallPhase::Swapped) make_bundle(m.staging_bundle, "old");
    const fs::path file = updates_ / "transactions" / install_manifest_file_name(m.transaction_id);
    ASSERT_TRUE(persist_install_manifest(file, m));

    auto done = invoke_install_helper(file, updates_);
    ASSERT_TRUE(done) << done.error().message();
    const InstallManifest after = load_install_manifest(file).value();
    EXPECT_EQ(after.phase, InstallPhase::Ready);
    EXPECT_EQ(holds(installed_), "new");
    EXPECT_EQ(holds(after.backup_bundle), "old");
  }
}

// The install program runs with the user's rights on what a transaction
// file names, so its copy is checked like the application itself and made
// without following links, and nothing runs from an updates directory
// others can write to.
TEST_F(InstallerTest, TheInstallProgramRunsOnlyFromACheckedPrivateCopy) {
  const fs::path installed_helper = installed_ / "Contents/Helpers/morv-update-helper";
  const fs::path victim = dir_ / "victim";
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::string message;  // empty: the install succeeds
  };
  const Case cases[] = {
      {"a link planted where the copy goes",
       [&] {
         morv_testing::write_file(victim, "precious");
         fs::create_directories(updates_ / "helpers/0.3.0");
         fs::create_symlink(victim, updates_ / "helpers/0.3.0/morv-update-helper");
       },
       ""},
      {"a copy signed by another team", [&] { env_.set("MORV_STANDIN_TEAM", "OTHERTEAM1"); },
       "update authenticity: unexpected signing Team ID \"OTHERTEAM1\""},
      {"an installed helper that is a link",
       [&] {
         fs::rename(installed_helper, dir_ / "real-helper");
         fs::create_symlink(dir_ / "real-helper", installed_helper);
       },
       "update install: update helper is missing from " + installed_helper.string()},
      {"transactions writable by others",
       [&] { ::chmod((updates_ / "transactions").c_str(), 0777); },
       "update install: untrusted updates directory " + (updates_ / "transactions").string() +
           ": writable by group or others"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(updates_);
    fs::remove_all(installed_);
    make_bundle(installed_, "old");
    fs::create_directories(installed_helper.parent_path());
    fs::remove(dir_ / "real-helper");
    fs::copy_file(MORV_UPDATE_HELPER_BINARY, installed_helper);
    env_.set("MORV_STANDIN_TEAM", std::string(expected_team_identifier()));
    InstallManifest m = prepared_record();
    make_bundle(m.source_bundle, "new");
    const fs::path file = updates_ / "transactions" / install_manifest_file_name(m.transaction_id);
    ASSERT_TRUE(persist_install_manifest(file, m));
    c.arrange();

    auto done = invoke_install_helper(file, updates_);
    if (c.message.empty()) {
      ASSERT_TRUE(done) << done.error().message();
      EXPECT_EQ(holds(installed_), "new");
      EXPECT_EQ(read_file(victim), "precious");
      EXPECT_FALSE(fs::is_symlink(updates_ / "helpers/0.3.0/morv-update-helper"));
      continue;
    }
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().message(), c.message);
    EXPECT_EQ(load_install_manifest(file)->phase, InstallPhase::Prepared) << "nothing ran";
    EXPECT_FALSE(fs::exists(m.staging_bundle));
    EXPECT_EQ(holds(installed_), "old");
  }
}

// The install directory is shared (sticky and writable by everyone), and
// another user acts right before the new copy is made beside Morv.app,
// knowing the transaction's identifier. Whatever they put there, the
// installed application ends up this user's own new copy, and the old one
// is kept where the transaction says.
TEST_F(InstallerTest, AnotherUsersEntriesInASharedInstallDirectoryAreNeverUsed) {
  if (::geteuid() != 0) GTEST_SKIP() << "playing another user needs root";
  const fs::path theirs = dir_ / "theirs";
  // As the other user, only when the staging copy is made: $2 is its path.
  const auto as_them = [](const std::string& script) {
    return "case \"$2\" in */.Morv.app.update-*) setpriv --reuid=65534 --regid=65534 "
           "--clear-groups -- sh -c '" +
           script + "' them \"$2\" ;; esac";
  };
  const struct {
    const char* what;
    std::string before_copy;
    std::size_t theirs_beside;  // entries they made beside Morv.app, left alone
  } cases[] = {
      {"a link raced onto the staging name",
       as_them("rm -rf \"$1\" 2>/dev/null; ln -s " + theirs.string() + " \"$1\""), 0},
      {"the backup name taken first",
       as_them(
           "id=${1##*/.Morv.app.update-}; id=${id%%-*}; mkdir \"${1%/*}/.Morv.app.backup-$id\""),
       1},
  };
  ::chmod(dir_.path().c_str(), 0755);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(updates_);
    fs::remove_all(installed_.parent_path());
    fs::remove_all(theirs);
    fs::create_directories(theirs);
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    fs::create_directories(installed_.parent_path());
    fs::permissions(installed_.parent_path(), fs::perms::all | fs::perms::sticky_bit);
    make_bundle(installed_, "old");
    fs::create_directories(installed_ / "Contents/Helpers");
    fs::copy_file(MORV_UPDATE_HELPER_BINARY, installed_ / "Contents/Helpers/morv-update-helper");
    env_.set("MORV_STANDIN_DITTO_BEFORE", c.before_copy);

    auto done = install(make_image(1));
    env_.unset("MORV_STANDIN_DITTO_BEFORE");
    ASSERT_TRUE(done) << done.error().message();
    struct stat installed {};
    ASSERT_EQ(::lstat(installed_.c_str(), &installed), 0);
    EXPECT_TRUE(S_ISDIR(installed.st_mode)) << "Morv.app is a real directory";
    EXPECT_EQ(installed.st_uid, 0u);
    EXPECT_EQ(holds(installed_), "new");
    const auto all = transactions();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all.front().phase, InstallPhase::Ready);
    EXPECT_EQ(holds(all.front().backup_bundle), "old");
    EXPECT_TRUE(fs::is_empty(theirs)) << "nothing was copied into their directory";
    // Whatever they could make beside Morv.app is still there, and theirs.
    std::size_t their_entries = 0;
    for (const auto& entry : fs::directory_iterator(installed_.parent_path())) {
      struct stat info {};
      ASSERT_EQ(::lstat(entry.path().c_str(), &info), 0);
      if (info.st_uid == 65534) ++their_entries;
    }
    EXPECT_EQ(their_entries, c.theirs_beside);
  }
}

#endif  // MORV_TEST_SEAMS

}  // namespace
}  // namespace morv_update
