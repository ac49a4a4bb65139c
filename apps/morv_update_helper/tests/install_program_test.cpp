// The install program run as a program, against stand-in system tools, on
// a small fixture: an installed Morv.app (old version), a prepared one
// (new version) and a transaction file. Each bundle's executable holds
// "old" or "new", so the end state says which application sits where.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "morv_core/process.hpp"
#include "morv_testing/files.hpp"
#include "morv_testing/scoped_env.hpp"
#include "morv_testing/temp_dir.hpp"
#include "morv_update/build_settings.hpp"
#include "morv_update/install_manifest.hpp"
#include "morv_update/install_siblings.hpp"
#include "test_bundle.hpp"

namespace {

#if defined(MORV_TEST_SEAMS)

namespace fs = std::filesystem;
using morv_update::InstallManifest;
using morv_update::InstallPhase;
using morv_update::InstallSibling;

constexpr const char* kId = "0123456789abcdef0123456789abcdef";

using morv_testing::read_file;

struct RunResult {
  int code;
  std::string err;
  std::string out;
};

class InstallProgramTest : public ::testing::Test {
 protected:
  InstallProgramTest() {
    env_.set("MORV_TEST_TOOL_DIR", MORV_UPDATE_STANDIN_TOOLS);
    env_.set("MORV_STANDIN_LOG", (dir_ / "calls.log").string());
    env_.set("MORV_STANDIN_TEAM", std::string(morv_update::expected_team_identifier()));
    for (const char* name :
         {"MORV_STANDIN_MACOS", "MORV_STANDIN_ARCHS", "MORV_STANDIN_CODESIGN_VERIFY",
          "MORV_STANDIN_SPCTL", "MORV_TEST_HELPER_STOP_AT"}) {
      env_.unset(name);
    }
    apps_ = dir_ / "Applications";
    manifest_.transaction_id = kId;
    manifest_.version = "0.3.0";
    manifest_.architecture = "macos-aarch64";
    manifest_.channel = "stable";
    manifest_.source_bundle = dir_ / "updates/prepared" / kId / "Morv.app";
    manifest_.destination_bundle = apps_ / "Morv.app";
    manifest_.staging_bundle =
        apps_ / (std::string(".Morv.app.update-") + kId + "-0123456789abcdef");
    manifest_.backup_bundle =
        apps_ / (std::string(".Morv.app.backup-") + kId + "-fedcba9876543210");
    manifest_file_ = dir_ / "updates/transactions" / (std::string("install-") + kId + ".json");
    make_bundle(manifest_.source_bundle, "new");
    make_bundle(manifest_.destination_bundle, "old");
  }

  // `which` is "old" (0.2.0), "new" (0.3.0), "partial" (a copy cut off
  // before its property list was written) or "empty" (a directory made for
  // a copy still to come).
  static void make_bundle(const fs::path& bundle, const std::string& which) {
    if (which == "empty") {
      fs::create_directories(bundle);
      return;
    }
    fs::create_directories(bundle / "Contents/MacOS");
    if (which == "partial") return;
    const bool is_new = which == "new";
    morv_update::testing::write_test_bundle(bundle, is_new ? "0.3.0" : "0.2.0", is_new ? "3" : "2",
                                            which);
  }

  // Which application a path holds: "old", "new", "partial" or "" (absent).
  static std::string holds(const fs::path& bundle) {
    if (!fs::exists(bundle)) return "";
    if (!fs::exists(bundle / "Contents/MacOS/Morv")) return "partial";
    return read_file(bundle / "Contents/MacOS/Morv");
  }

  void write_manifest(InstallPhase phase) {
    manifest_.phase = phase;
    ASSERT_TRUE(morv_update::persist_install_manifest(manifest_file_, manifest_));
  }
  // The transaction as the program left it: the phase, and the sibling
  // names it used, which are the fixture's unless it had to take fresh ones.
  InstallManifest on_disk() const {
    auto loaded = morv_update::load_install_manifest(manifest_file_);
    EXPECT_TRUE(loaded) << loaded.error().message();
    return loaded ? *loaded : manifest_;
  }
  InstallPhase phase_on_disk() const { return on_disk().phase; }

  RunResult run(std::vector<std::string> args) const {
    morv_core::ProcessRequest request;
    request.program = MORV_UPDATE_HELPER_BINARY;
    request.args = std::move(args);
    auto done = morv_core::run_captured(morv_core::real_process_runner(), request);
    EXPECT_TRUE(done);
    if (!done) return {-1, "", ""};
    return {done->status.code_or_signal(), done->stderr_bytes, done->stdout_bytes};
  }
  RunResult run_install() const { return run({"--manifest", manifest_file_.string()}); }

  // The sibling names an earlier build recorded: no random part.
  void use_plain_sibling_names() {
    manifest_.staging_bundle = apps_ / (std::string(".Morv.app.update-") + kId);
    manifest_.backup_bundle = apps_ / (std::string(".Morv.app.backup-") + kId);
  }

  // The names beside Morv.app.
  std::set<std::string> entries_beside() const {
    std::set<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(apps_, error), end; !error && it != end; it.increment(error)) {
      names.insert(it->path().filename().string());
    }
    return names;
  }

  void expect_each_start_state_ends_in_a_known_state();

  bool tool_called(std::string_view tool) const {
    return read_file(dir_ / "calls.log").find(std::string(tool) + " ") != std::string::npos;
  }

  morv_testing::ScopedEnv env_;
  morv_testing::TempDir dir_{"morv-install"};
  fs::path apps_;
  fs::path manifest_file_;
  InstallManifest manifest_;
};

TEST_F(InstallProgramTest, CommandLineIsCheckedBeforeAnything) {
  const std::string file = manifest_file_.string();
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{}, "usage: morv-update-helper --manifest <transaction.json>"},
      {{"-h"}, "usage: morv-update-helper --manifest <transaction.json>"},
      {{"--manifest=" + file}, "usage: morv-update-helper --manifest <transaction.json>"},
      {{"--manifest"}, "missing transaction manifest"},
      {{"--manifest", file, "--manifest"}, "unexpected extra arguments"},
      {{"--manifest", (dir_ / "absent.json").string()}, "io: No such file or directory"},
  };
  for (const auto& c : cases) {
    const auto result = run(c.args);
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.err, "morv-update-helper: " + c.err + "\n");
    EXPECT_EQ(result.out, "");
  }
}

// A record that names the wrong directories is refused before any
// directory is touched or any tool runs.
TEST_F(InstallProgramTest, RecordIsValidatedBeforeAnythingIsTouched) {
  const fs::path other = dir_ / "Elsewhere";
  const struct {
    const char* what;
    void (*change)(InstallManifest&, const fs::path& other);
    std::string err;  // empty: accepted
  } cases[] = {
      {"schema", [](InstallManifest& m, const fs::path&) { m.schema_version = 2; },
       "unsupported install transaction schema 2"},
      {"hyphenated id",
       [](InstallManifest& m, const fs::path&) {
         m.transaction_id = "01234567-89ab-cdef-0123-456789abcdef";
       },
       "install transaction identifier is invalid"},
      {"relative destination",
       [](InstallManifest& m, const fs::path&) { m.destination_bundle = "Applications/Morv.app"; },
       "install destination must be an absolute Morv.app path"},
      {"other name",
       [](InstallManifest& m, const fs::path&) {
         m.destination_bundle = m.destination_bundle.parent_path() / "Other.app";
       },
       "install destination must be an absolute Morv.app path"},
      {"staging elsewhere",
       [](InstallManifest& m, const fs::path& o) {
         m.staging_bundle = o / m.staging_bundle.filename();
       },
       "install staging and backup must be siblings of Morv.app"},
      {"backup of another transaction",
       [](InstallManifest& m, const fs::path&) {
         m.backup_bundle =
             m.backup_bundle.parent_path() / ".Morv.app.backup-ffffffffffffffffffffffffffffffff";
       },
       "install staging or backup path does not match the transaction"},
      {"staging with a cut random part",
       [](InstallManifest& m, const fs::path&) {
         m.staging_bundle =
             m.staging_bundle.parent_path() / (".Morv.app.update-" + m.transaction_id + "-0123");
       },
       "install staging or backup path does not match the transaction"},
      {"trailing separator",
       [](InstallManifest& m, const fs::path&) {
         m.destination_bundle = m.destination_bundle.string() + "/";
       },
       ""},
  };
  const InstallManifest original = manifest_;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    manifest_ = original;
    c.change(manifest_, other);
    write_manifest(InstallPhase::Prepared);
    fs::remove(dir_ / "calls.log");
    const auto result = run_install();
    if (c.err.empty()) {
      EXPECT_EQ(result.code, 0) << result.err;
      EXPECT_EQ(holds(original.destination_bundle), "new");
      EXPECT_EQ(holds(original.backup_bundle), "old");
      continue;
    }
    EXPECT_EQ(result.err, "morv-update-helper: update install: " + c.err + "\n");
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(phase_on_disk(), InstallPhase::Prepared);
    EXPECT_EQ(holds(original.destination_bundle), "old");
    EXPECT_FALSE(fs::exists(original.staging_bundle));
    EXPECT_FALSE(fs::exists(dir_ / "calls.log"));
  }
}

// What a run does from each state the directories can be found in.
void InstallProgramTest::expect_each_start_state_ends_in_a_known_state() {
  const struct {
    const char* what;
    InstallPhase phase;
    std::string destination, staging, backup;
    bool checks_fail;
    std::string err;  // after the program name; empty: success
    InstallPhase end_phase;
    std::string end_destination, end_staging, end_backup;
  } cases[] = {
      {"fresh", InstallPhase::Prepared, "old", "", "", false, "", InstallPhase::Ready, "new", "",
       "old"},
      {"copy cut off", InstallPhase::Prepared, "old", "partial", "", false, "", InstallPhase::Ready,
       "new", "", "old"},
      {"stale full copy", InstallPhase::Prepared, "old", "new", "", false, "", InstallPhase::Ready,
       "new", "", "old"},
      // Stopped after the backup was made, before the exchange.
      {"copied, backup made", InstallPhase::Prepared, "old", "new", "empty", false, "",
       InstallPhase::Ready, "new", "", "old"},
      {"exchanged, unrecorded", InstallPhase::Prepared, "new", "old", "", false, "",
       InstallPhase::Ready, "new", "", "old"},
      // Staging holds the only copy of the old application here: a failing
      // check of the installed one must put it back, never remove it.
      {"exchanged, unrecorded, new one broken", InstallPhase::Prepared, "new", "old", "", true,
       "update install: installed bundle failed post-commit verification and was rolled back: "
       "update "
       "authenticity: verify application code signature failed: ",
       InstallPhase::RolledBack, "old", "new", ""},
      {"copy fails its check", InstallPhase::Prepared, "old", "", "", true,
       "update authenticity: verify application code signature failed: ", InstallPhase::Prepared,
       "old", "new", ""},
      {"swapped", InstallPhase::Swapped, "new", "old", "", false, "", InstallPhase::Ready, "new",
       "", "old"},
      {"swapped, backed up, unrecorded", InstallPhase::Swapped, "new", "", "old", false, "",
       InstallPhase::Ready, "new", "", "old"},
      {"swapped, both siblings gone", InstallPhase::Swapped, "new", "", "", false,
       "update install: installed update has neither its swap source nor last-known-good backup",
       InstallPhase::Swapped, "new", "", ""},
      {"swapped, new one broken", InstallPhase::Swapped, "new", "old", "", true,
       "update install: installed bundle failed post-commit verification and was rolled back: "
       "update "
       "authenticity: verify application code signature failed: ",
       InstallPhase::RolledBack, "old", "new", ""},
      // The old application waits under the backup name; putting it back is
      // left to the launch check, so nothing moves here.
      {"swapped, backed up, new one broken", InstallPhase::Swapped, "new", "", "old", true,
       "update install: installed bundle failed post-commit verification and no swap source "
       "remains: update authenticity: verify application code signature failed: ",
       InstallPhase::Swapped, "new", "", "old"},
      // Put back by an earlier run that stopped before recording it:
      // exchanging again would reinstall the failed version.
      {"swapped back, unrecorded", InstallPhase::Swapped, "old", "new", "", false,
       "update install: install transaction was previously rolled back", InstallPhase::RolledBack,
       "old", "new", ""},
      {"ready", InstallPhase::Ready, "new", "", "old", false, "", InstallPhase::Ready, "new", "",
       "old"},
      {"rolled back", InstallPhase::RolledBack, "old", "new", "", false,
       "update install: install transaction was previously rolled back", InstallPhase::RolledBack,
       "old", "new", ""},
      // The launch check is rolling it back; nothing here may move.
      {"rolling back", InstallPhase::RollingBack, "new", "", "old", false,
       "update install: install transaction was previously rolled back", InstallPhase::RollingBack,
       "new", "", "old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(apps_);
    make_bundle(manifest_.destination_bundle, c.destination);
    if (!c.staging.empty()) make_bundle(manifest_.staging_bundle, c.staging);
    if (!c.backup.empty()) make_bundle(manifest_.backup_bundle, c.backup);
    write_manifest(c.phase);
    if (c.checks_fail) {
      env_.set("MORV_STANDIN_CODESIGN_VERIFY", "fail");
    } else {
      env_.unset("MORV_STANDIN_CODESIGN_VERIFY");
    }
    const std::set<std::string> before = entries_beside();
    const auto result = run_install();
    for (const std::string& name : entries_beside()) {
      if (before.contains(name)) continue;
      EXPECT_TRUE(morv_update::is_sibling_name(name, InstallSibling::Staging, kId) ||
                  morv_update::is_sibling_name(name, InstallSibling::Backup, kId))
          << "made beside Morv.app under a name that is not fresh: " << name;
    }
    if (c.err.empty()) {
      EXPECT_EQ(result.code, 0) << result.err;
      EXPECT_EQ(result.err, "");
    } else {
      EXPECT_EQ(result.code, 1);
      EXPECT_TRUE(result.err.starts_with("morv-update-helper: " + c.err)) << result.err;
    }
    const InstallManifest left = on_disk();
    EXPECT_EQ(left.phase, c.end_phase);
    EXPECT_EQ(holds(left.destination_bundle), c.end_destination);
    EXPECT_EQ(holds(left.staging_bundle), c.end_staging);
    EXPECT_EQ(holds(left.backup_bundle), c.end_backup);
    EXPECT_EQ(holds(manifest_.source_bundle), "new");
  }
}

TEST_F(InstallProgramTest, EachStartStateEndsInAKnownState) {
  expect_each_start_state_ends_in_a_known_state();
}

// A transaction that an earlier build recorded with plain sibling names and
// left unfinished is finished or rolled back from every state as before;
// it is never left refused at every launch.
TEST_F(InstallProgramTest, PlainSiblingNamesOfAnEarlierBuildAreStillRecovered) {
  use_plain_sibling_names();
  expect_each_start_state_ends_in_a_known_state();
}

// A sibling name that holds something other than this program's own empty
// directory (another user's link or directory in a shared install
// directory, or a stale copy) is left as it is: the transaction records a
// fresh name and finishes with that one. The plain names of an earlier
// build's record, which anyone can work out, are no exception.
TEST_F(InstallProgramTest, TakenSiblingNamesAreGivenUpNotFoughtOver) {
  const uid_t other = 65534;
  const fs::path theirs = dir_ / "theirs";
  const auto their_link = [&](const fs::path& name) {
    make_bundle(theirs, "new");
    fs::create_directory_symlink(theirs, name);
    ASSERT_EQ(::lchown(name.c_str(), other, other), 0);
    ASSERT_EQ(::chown(theirs.c_str(), other, other), 0);
  };
  const auto their_directory = [&](const fs::path& name) {
    fs::create_directory(name);
    ASSERT_EQ(::chown(name.c_str(), other, other), 0);
  };
  const struct {
    const char* what;
    bool plain_names;
    InstallPhase phase;
    std::string destination, staging;
    InstallSibling taken;
    std::function<void(const fs::path& name)> take;
    bool needs_root;
  } cases[] = {
      {"a stale copy in the backup", false, InstallPhase::Swapped, "new", "old",
       InstallSibling::Backup, [](const fs::path& name) { make_bundle(name, "old"); }, false},
      {"another user's link at the staging name", false, InstallPhase::Prepared, "old", "",
       InstallSibling::Staging, their_link, true},
      {"another user's directory at the backup name", false, InstallPhase::Prepared, "old", "",
       InstallSibling::Backup, their_directory, true},
      {"another user's directory at the plain staging name", true, InstallPhase::Prepared, "old",
       "", InstallSibling::Staging, their_directory, true},
      {"another user's link at the plain backup name", true, InstallPhase::Prepared, "old", "",
       InstallSibling::Backup, their_link, true},
      // The exchange is done; the old application waits under the plain
      // staging name, the plain backup name is theirs.
      {"another user's directory at the plain backup name, exchanged", true, InstallPhase::Swapped,
       "new", "old", InstallSibling::Backup, their_directory, true},
  };
  const InstallManifest recorded = manifest_;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs_root && ::geteuid() != 0) continue;
    manifest_ = recorded;
    if (c.plain_names) use_plain_sibling_names();
    fs::remove_all(apps_);
    fs::remove_all(theirs);
    // Shared by everyone, as /tmp is.
    fs::create_directories(apps_);
    fs::permissions(apps_, fs::perms::all | fs::perms::sticky_bit);
    make_bundle(manifest_.destination_bundle, c.destination);
    if (!c.staging.empty()) make_bundle(manifest_.staging_bundle, c.staging);
    const fs::path taken =
        c.taken == InstallSibling::Staging ? manifest_.staging_bundle : manifest_.backup_bundle;
    c.take(taken);
    const auto before = fs::symlink_status(taken);
    const std::string held_before = holds(taken);
    write_manifest(c.phase);

    const auto result = run_install();
    EXPECT_EQ(result.code, 0) << result.err;
    const InstallManifest left = on_disk();
    EXPECT_EQ(left.phase, InstallPhase::Ready);
    EXPECT_EQ(holds(left.destination_bundle), "new");
    EXPECT_FALSE(fs::is_symlink(left.destination_bundle));
    EXPECT_EQ(holds(left.backup_bundle), "old");
    EXPECT_FALSE(fs::exists(left.staging_bundle));
    const fs::path fresh =
        c.taken == InstallSibling::Staging ? left.staging_bundle : left.backup_bundle;
    EXPECT_NE(fresh, taken);
    EXPECT_TRUE(morv_update::is_sibling_name(fresh.filename().string(), c.taken, kId));
    // Untouched.
    EXPECT_EQ(fs::symlink_status(taken).type(), before.type());
    EXPECT_EQ(holds(taken), held_before);
  }
}

// The program stopped dead between two durable writes, then run again:
// the old application is never lost, and the second run finishes the
// transaction.
TEST_F(InstallProgramTest, StoppedAtAnyPointTheNextRunFinishes) {
  const struct {
    const char* point;
    InstallPhase start;
    bool checks_fail;  // the installed new version fails its check
    InstallPhase end_phase;
    std::string end_destination, end_staging, end_backup;
  } cases[] = {
      {"copied", InstallPhase::Prepared, false, InstallPhase::Ready, "new", "", "old"},
      {"exchanged", InstallPhase::Prepared, false, InstallPhase::Ready, "new", "", "old"},
      {"recorded-swapped", InstallPhase::Prepared, false, InstallPhase::Ready, "new", "", "old"},
      {"backed-up", InstallPhase::Prepared, false, InstallPhase::Ready, "new", "", "old"},
      {"swapped-back", InstallPhase::Swapped, true, InstallPhase::RolledBack, "old", "new", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.point);
    fs::remove_all(apps_);
    make_bundle(manifest_.destination_bundle, "old");
    if (c.start == InstallPhase::Swapped) {
      fs::rename(manifest_.destination_bundle, manifest_.staging_bundle);
      make_bundle(manifest_.destination_bundle, "new");
    }
    write_manifest(c.start);
    if (c.checks_fail) {
      env_.set("MORV_STANDIN_CODESIGN_VERIFY", "fail");
    } else {
      env_.unset("MORV_STANDIN_CODESIGN_VERIFY");
    }

    env_.set("MORV_TEST_HELPER_STOP_AT", c.point);
    EXPECT_EQ(run_install().code, 86);
    env_.unset("MORV_TEST_HELPER_STOP_AT");
    const std::string held[] = {holds(manifest_.destination_bundle),
                                holds(manifest_.staging_bundle), holds(manifest_.backup_bundle)};
    EXPECT_TRUE(held[0] == "old" || held[0] == "new");
    EXPECT_TRUE(std::ranges::count(held, std::string("old")) == 1);

    const auto again = run_install();
    EXPECT_EQ(again.code, c.end_phase == InstallPhase::Ready ? 0 : 1) << again.err;
    EXPECT_EQ(phase_on_disk(), c.end_phase);
    EXPECT_EQ(holds(manifest_.destination_bundle), c.end_destination);
    EXPECT_EQ(holds(manifest_.staging_bundle), c.end_staging);
    EXPECT_EQ(holds(manifest_.backup_bundle), c.end_backup);

    // A further run changes nothing.
    const auto third = run_install();
    EXPECT_EQ(third.code, again.code);
    EXPECT_EQ(holds(manifest_.destination_bundle), c.end_destination);
  }
}

#endif  // MORV_TEST_SEAMS

}  // namespace
