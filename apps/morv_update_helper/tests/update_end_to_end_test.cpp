// A whole update on Linux, run the way the desktop program runs its pass:
// the settings come from the environment (MORV_UPDATE_URL) and the updates
// directory from the XDG data directory. The installed application is a
// Morv.app that scripts/bundle laid out from this build, holding the built
// morv-native and morv-update-helper. A loopback HTTPS server (trusted
// through the test build's CA setting) serves a feed whose asset a test key
// signed, and the image: a stand-in, a tar archive holding the new bundle.
// The pass reads the feed, downloads, verifies and installs with the
// stand-in tools and the bundled install program. Only the release key (a
// build setting) and the running executable's path are the test's own.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "loopback_server.hpp"
#include "morv_testing/files.hpp"
#include "morv_testing/temp_dir.hpp"
#include "morv_update/build_settings.hpp"
#include "morv_update/bundle_checks.hpp"
#include "morv_update/launch_health.hpp"
#include "morv_update/status_file.hpp"
#include "morv_update/update_pass.hpp"
#include "morv_update/updates_dir.hpp"
#include "no_proxy_env.hpp"
#include "signing_key.hpp"

namespace morv_update {
namespace {

#if defined(MORV_TEST_SEAMS)

namespace fs = std::filesystem;
using S = UpdateStatus;
using Names = std::vector<std::string>;

constexpr const char* kFeedPath = "/releases/latest.json";
constexpr const char* kImagePath = "/downloads/Morv.dmg";

using morv_testing::read_file;

// What a shell command prints, read straight from the pipe: the image is
// as large as the built programs, so it never takes a detour over the disk.
std::string command_output(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  std::array<char, 1 << 16> chunk{};
  while (const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe)) {
    out.append(chunk.data(), n);
  }
  EXPECT_EQ(::pclose(pipe), 0) << command;
  return out;
}

// DIR/Morv.app of VERSION, laid out from this build.
fs::path bundle(const fs::path& dir, const std::string& version) {
  const std::string command =
      fmt::format("MORV_BUILD_DIR='{}' '{}' '{}' '{}' >/dev/null", MORV_BUILD_DIR,
                  MORV_BUNDLE_SCRIPT, dir.string(), version);
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return dir / "Morv.app";
}

// The version a bundle announces to the updater, read as the updater reads
// it (Info.plist through the property-list tool).
std::string version_of(const fs::path& bundle) {
  auto version = bundle_update_version(bundle);
  return version ? *version : "unreadable: " + version.error().message();
}

std::string json(const UpdateStatus& status) { return status_to_json(status).value(); }

// State names in channel order, a run of progress reports as one name and
// a failure with its text.
Names states(const std::vector<UpdateStatus>& statuses) {
  Names names;
  for (const UpdateStatus& status : statuses) {
    std::string name(status.state_name());
    if (const auto* failed = status.get<S::Failed>()) name += ": " + failed->message;
    if (name == "downloading" && !names.empty() && names.back() == name) continue;
    names.push_back(std::move(name));
  }
  return names;
}

class UpdateEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(certs_.ok()) << "openssl could not make the test CA";
    // Served from the texts made below, before any request is sent.
    server_.routes().Get(kFeedPath, [this](const httplib::Request&, httplib::Response& res) {
      ++feed_requests_;
      res.set_content(feed_, "application/json");
    });
    server_.routes().Get(kImagePath, [this](const httplib::Request&, httplib::Response& res) {
      ++image_requests_;
      res.set_content(image_, "application/octet-stream");
    });
    server_.start();

    auto& env = no_proxy_.env();
    env.set("MORV_TEST_TOOL_DIR", MORV_UPDATE_STANDIN_TOOLS);
    env.set("MORV_STANDIN_TEAM", std::string(expected_team_identifier()));
    for (const char* name :
         {"MORV_STANDIN_LOG", "MORV_STANDIN_MACOS", "MORV_STANDIN_ARCHS",
          "MORV_STANDIN_CODESIGN_VERIFY", "MORV_STANDIN_SPCTL", "MORV_STANDIN_VERIFY",
          "MORV_STANDIN_ATTACH", "MORV_STANDIN_DETACH", "MORV_STANDIN_STAPLER",
          "MORV_TEST_HELPER_STOP_AT", "MORV_AUTO_DOWNLOAD"}) {
      env.unset(name);
    }
    env.set("MORV_TEST_CA_FILE", certs_.ca().string());
    env.set("MORV_UPDATE_URL", server_.url(kFeedPath));
    env.set("XDG_DATA_HOME", (dir_ / "data").string());
    updates_ = default_updates_dir().value();
    ASSERT_EQ(updates_, dir_ / "data/morv/updates");

    installed_ = bundle(dir_ / "Applications", old_version_);
    bundle(dir_ / "image", new_version_);
    image_ = command_output(fmt::format("tar -cf - -C '{}' .", (dir_ / "image").string()));
    ASSERT_FALSE(image_.empty());

    // What the publisher signs: the asset as the feed below describes it.
    UpdateInfo release;
    release.schema_version = 1;
    release.channel = "stable";
    release.current_version = SemVer::parse(old_version_).value();
    release.version = SemVer::parse(new_version_).value();
    release.minimum_macos = "11.0";
    release.asset.url = server_.url(kImagePath);
    release.asset.size = image_.size();
    release.asset.sha256 = testing::sha256_hex(image_);
    key_.sign_asset(release);
    feed_ = fmt::format(R"({{"schema_version": 1, "channel": "stable", "version": "v{}",)"
                        R"( "published_at": "2026-12-15T09:00:00Z", "minimum_macos": "11.0",)"
                        R"( "notes": "Faster diffs.", "assets": {{"macos-aarch64": {{"url": "{}",)"
                        R"( "sha256": "{}", "size": {}, "signature": "{}"}}}}}})",
                        new_version_, release.asset.url, *release.asset.sha256, *release.asset.size,
                        *release.asset.signature);

    services_.stage = [this](const UpdateInfo& r, const fs::path& d, const EmitStatus& emit) {
      return stage_update_with_public_key(r, d, emit, key_.public_key_text());
    };
    services_.installer = &installer_;
  }

  // One launch of `running`: its update pass, the statuses in channel
  // order. Every status these launches send is saved first, so the status
  // file holds each one as it arrives (read when the channel wakes).
  std::vector<UpdateStatus> launch(const std::string& running) {
    std::vector<std::string> saved;
    auto [sender, receiver] = make_status_channel([&] { saved.push_back(status_file()); });
    run_update_check_with(services_, default_updates_dir(), std::move(sender),
                          update_pass_settings_from_environment(running));
    std::vector<UpdateStatus> statuses;
    while (auto status = receiver.try_receive()) statuses.push_back(std::move(*status));
    EXPECT_EQ(saved.size(), statuses.size());
    for (std::size_t i = 0; i < std::min(saved.size(), statuses.size()); ++i) {
      EXPECT_EQ(saved[i], json(statuses[i])) << "status " << i;
    }
    return statuses;
  }

  std::string status_file() const { return read_file(updates_ / "transactions/current.json"); }

  // Everything below `dir`, relative and sorted, directories ending in "/".
  static Names everything_in(const fs::path& dir) {
    Names found;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      std::string name = fs::relative(entry.path(), dir).string();
      if (entry.is_directory() && !entry.is_symlink()) name += "/";
      found.push_back(std::move(name));
    }
    std::ranges::sort(found);
    return found;
  }
  // What an installed update keeps: the status, the lock and the
  // transaction, then what the launch counting wrote; the directories
  // each step made stay, empty.
  Names kept_after_install(const Names& health = {}) const {
    Names kept = {"authenticated/",
                  "downloads/",
                  "helpers/",
                  "mounts/",
                  "prepared/",
                  "transactions/",
                  "transactions/current.json",
                  "transactions/install-" + only_transaction().transaction_id + ".json",
                  "transactions/update.lock",
                  "verified/"};
    if (!health.empty()) kept.push_back("health/");
    for (const std::string& file : health) kept.push_back("health/" + file);
    std::ranges::sort(kept);
    return kept;
  }
  // The entries beside the installed application.
  Names beside_morv_app() const {
    Names found;
    for (const auto& entry : fs::directory_iterator(installed_.parent_path())) {
      found.push_back(entry.path().filename().string());
    }
    std::ranges::sort(found);
    return found;
  }

  InstallManifest only_transaction() const {
    const auto all = load_install_manifests(updates_).value();
    EXPECT_EQ(all.size(), 1u);
    return all.empty() ? InstallManifest{} : all.front().second;
  }

  // The first launch of the old version finds the new one in the feed and
  // installs it; the old application stays as the backup.
  void install_new_version() {
    const int feed_requests = feed_requests_;
    const int image_requests = image_requests_;
    const auto statuses = launch(old_version_);
    ASSERT_EQ(states(statuses),
              (Names{"checking", "update_available", "downloading", "verifying",
                     "inspecting_bundle", "staged", "installing", "ready_for_next_launch"}));
    const S::Downloading* last_progress = nullptr;
    for (const auto& s : statuses) {
      if (const auto* d = s.get<S::Downloading>()) last_progress = d;
    }
    ASSERT_NE(last_progress, nullptr);
    EXPECT_EQ(last_progress->downloaded, image_.size());
    EXPECT_EQ(last_progress->total, std::optional<std::uint64_t>(image_.size()));
    const auto staged =
        std::ranges::find_if(statuses, [](const S& s) { return s.get<S::Staged>(); });
    ASSERT_NE(staged, statuses.end());
    EXPECT_EQ(staged->get<S::Staged>()->path, updates_ / "verified" / new_version_ / "Morv.dmg");
    EXPECT_EQ(feed_requests_, feed_requests + 1);
    EXPECT_EQ(image_requests_, image_requests + 1);
    EXPECT_EQ(server_.last_user_agent(), "Morv/" + old_version_);

    EXPECT_EQ(version_of(installed_), new_version_);
    expect_desktop_program_runs();
    const InstallManifest t = only_transaction();
    EXPECT_EQ(t.phase, InstallPhase::Ready);
    EXPECT_EQ(t.destination_bundle, installed_);
    EXPECT_EQ(version_of(t.backup_bundle), old_version_);
    EXPECT_FALSE(fs::exists(t.staging_bundle));
    EXPECT_EQ(everything_in(updates_), kept_after_install());
    EXPECT_EQ(beside_morv_app(), (Names{t.backup_bundle.filename().string(), "Morv.app"}));
  }

  // The installed bundle's program is the built desktop program, whole and
  // executable: its side mode records an agent's state.
  void expect_desktop_program_runs() {
    const fs::path activity = dir_ / "activity";
    fs::remove(activity);
    const std::string run =
        fmt::format("MORV_AGENT_ACTIVITY_FILE='{}' '{}' --agent-event working", activity.string(),
                    (installed_ / "Contents/MacOS/morv-native").string());
    EXPECT_EQ(std::system(run.c_str()), 0) << run;
    EXPECT_NE(read_file(activity).find("working"), std::string::npos);
  }

  // The release installed first and the one the feed offers.
  std::string old_version_ = "0.2.0";
  std::string new_version_ = "0.3.0";
  testing::NoProxyEnv no_proxy_;
  morv_testing::TempDir dir_{"morv-e2e"};
  testing::TestCertificates certs_;
  testing::LoopbackServer server_{certs_};
  testing::SigningKey key_;
  fs::path updates_;
  fs::path installed_;
  std::string image_;
  std::string feed_;
  std::atomic<int> feed_requests_{0};
  std::atomic<int> image_requests_{0};
  // Stands in for the path of the running executable: the desktop program
  // inside the installed bundle.
  MacOsUpdateInstaller installer_{dir_ / "Applications/Morv.app/Contents/MacOS/morv-native"};
  UpdatePassServices services_ = UpdatePassServices::real();
};

TEST_F(UpdateEndToEndTest, InstalledFromTheSignedFeedAndKeptOnceConfirmed) {
  ASSERT_NO_FATAL_FAILURE(install_new_version());

  // Another instance of the old version, started before the restart: the
  // update is already in place, nothing is fetched again.
  EXPECT_EQ(states(launch("0.2.0")), (Names{"checking", "ready_for_next_launch"}));
  EXPECT_EQ(image_requests_, 1);

  // The new version's first launch is counted, then its first refresh
  // confirms it: no more counting, never rolled back.
  EXPECT_EQ(states(launch("0.3.0")), (Names{"checking", "idle"}));
  EXPECT_EQ(read_file(updates_ / "health/0.3.0.attempts.json"),
            "{\n  \"version\": \"0.3.0\",\n  \"attempts\": 1\n}");
  ASSERT_TRUE(confirm_update_health(updates_, "0.3.0"));
  EXPECT_NE(read_file(updates_ / "health/0.3.0.json").find(only_transaction().transaction_id),
            std::string::npos);
  EXPECT_FALSE(fs::exists(updates_ / "health/0.3.0.attempts.json"));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(states(launch("0.3.0")), (Names{"checking", "idle"})) << "launch " << i;
  }
  EXPECT_FALSE(fs::exists(updates_ / "health/0.3.0.attempts.json"));
  EXPECT_EQ(version_of(installed_), "0.3.0");
  EXPECT_EQ(only_transaction().phase, InstallPhase::Ready);
  // Confirmed: the backup can never be swapped back in, so it went.
  EXPECT_EQ(beside_morv_app(), Names{"Morv.app"});
  EXPECT_EQ(everything_in(updates_), kept_after_install({"0.3.0.json"}));
}

// The install stopped with the image still attached at its mount point
// and a copy prepared that no transaction names (a detach that failed
// leaves what a pass killed during the copy leaves). The next pass
// detaches and removes all of it before it installs afresh.
TEST_F(UpdateEndToEndTest, WhatAnUnfinishedInstallLeftIsRemovedByTheNextPass) {
  no_proxy_.env().set("MORV_STANDIN_DETACH", "*/install-*");
  const Names failed = {
      "checking",
      "update_available",
      "downloading",
      "verifying",
      "inspecting_bundle",
      "staged",
      "installing",
      "failed: update authenticity: unmount install disk image failed: hdiutil: detach failed - "
      "Resource busy"};
  EXPECT_EQ(states(launch("0.2.0")), failed);
  const auto entries = everything_in(updates_);
  const auto left = [&](std::string_view prefix) {
    return std::ranges::count_if(entries, [&](const std::string& e) {
      return e.starts_with(prefix) && e.ends_with("Contents/Info.plist");
    });
  };
  ASSERT_EQ(left("mounts/install-"), 1) << "the image is still attached";
  ASSERT_EQ(left("prepared/"), 1) << "a prepared copy without a transaction";
  ASSERT_EQ(left("verified/0.3.0/"), 0);
  ASSERT_TRUE(fs::exists(updates_ / "verified/0.3.0/Morv.dmg"));

  no_proxy_.env().unset("MORV_STANDIN_DETACH");
  ASSERT_NO_FATAL_FAILURE(install_new_version());
  EXPECT_EQ(image_requests_, 2) << "the verified image of the failed pass is not reused";
}

// The install program stops right after exchanging the two bundles, before
// it records that: the application already holds the new version, so that
// is what the user starts next, and that launch finishes the transaction
// (and is not counted: it found nothing installed when it started). The
// version then never proves healthy.
TEST_F(UpdateEndToEndTest, InterruptedInstallFinishedNextLaunchThenRolledBackWhenNeverConfirmed) {
  no_proxy_.env().set("MORV_TEST_HELPER_STOP_AT", "exchanged");
  const Names failed = {"checking",          "update_available",
                        "downloading",       "verifying",
                        "inspecting_bundle", "staged",
                        "installing",        "failed: update install: update helper failed: "};
  EXPECT_EQ(states(launch("0.2.0")), failed);
  EXPECT_EQ(
      status_file(),
      json(S{S::Failed{UpdateStage::Install, false, "update install: update helper failed: "}}));
  ASSERT_EQ(only_transaction().phase, InstallPhase::Prepared);
  EXPECT_EQ(version_of(installed_), "0.3.0");
  EXPECT_EQ(version_of(only_transaction().staging_bundle), "0.2.0");

  no_proxy_.env().unset("MORV_TEST_HELPER_STOP_AT");
  EXPECT_EQ(states(launch("0.3.0")),
            (Names{"installing", "ready_for_next_launch", "checking", "idle"}));
  InstallManifest t = only_transaction();
  EXPECT_EQ(t.phase, InstallPhase::Ready);
  EXPECT_EQ(version_of(installed_), "0.3.0");
  expect_desktop_program_runs();
  EXPECT_EQ(version_of(t.backup_bundle), "0.2.0");
  EXPECT_FALSE(fs::exists(t.staging_bundle));

  // Three counted launches, never confirmed: the third swaps the old
  // application back without asking the feed.
  EXPECT_EQ(states(launch("0.3.0")), (Names{"checking", "idle"}));
  EXPECT_EQ(states(launch("0.3.0")), (Names{"checking", "idle"}));
  const int feed_requests = feed_requests_;
  EXPECT_EQ(states(launch("0.3.0")), Names{"rollback_scheduled"});
  EXPECT_EQ(feed_requests_, feed_requests);
  EXPECT_EQ(version_of(installed_), "0.2.0");
  expect_desktop_program_runs();
  t = only_transaction();
  EXPECT_EQ(t.phase, InstallPhase::RolledBack);
  EXPECT_EQ(version_of(t.backup_bundle), "0.3.0");

  // The old version runs again; the feed still offers 0.3.0.
  EXPECT_EQ(states(launch("0.2.0")), (Names{"checking", "quarantined"}));
  EXPECT_EQ(image_requests_, 1);
  EXPECT_EQ(version_of(installed_), "0.2.0");
  // The rolled-back version is kept nowhere: its transaction says enough.
  EXPECT_EQ(beside_morv_app(), Names{"Morv.app"});
  EXPECT_EQ(everything_in(updates_), kept_after_install({"0.3.0.attempts.json"}));
}

// The new release is the built desktop program itself, so its launches
// are counted under the version it was built as; the one it replaces
// announces an older version.
class StartUpFailureTest : public UpdateEndToEndTest {
 protected:
  StartUpFailureTest() {
    old_version_ = "0.1.0";
    new_version_ = MORV_PROJECT_VERSION;
  }

  // Starts the installed program; a test build makes it die right after
  // the launch check, before any other start-up step.
  void start_dying_program() {
    const fs::path err = dir_ / "stderr";
    const std::string run =
        fmt::format("MORV_TEST_DIE_AT_START=1 '{}' 2>'{}'",
                    (installed_ / "Contents/MacOS/morv-native").string(), err.string());
    EXPECT_NE(std::system(run.c_str()), 0) << run;
    EXPECT_EQ(read_file(err), "start-up stopped by MORV_TEST_DIE_AT_START\n");
  }
};

TEST_F(StartUpFailureTest, AReleaseThatDiesAtStartUpIsRolledBackOnItsThirdLaunch) {
  ASSERT_NO_FATAL_FAILURE(install_new_version());
  for (std::uint32_t launch = 1; launch < kLaunchLimit; ++launch) {
    start_dying_program();
    EXPECT_EQ(
        read_file(updates_ / "health" / (new_version_ + ".attempts.json")),
        fmt::format("{{\n  \"version\": \"{}\",\n  \"attempts\": {}\n}}", new_version_, launch));
    EXPECT_EQ(version_of(installed_), new_version_);
  }
  start_dying_program();
  EXPECT_EQ(version_of(installed_), old_version_);
  EXPECT_EQ(version_of(only_transaction().backup_bundle), new_version_);
  EXPECT_EQ(only_transaction().phase, InstallPhase::RolledBack);
  EXPECT_EQ(status_file(), json(S::RollbackScheduled{new_version_}));
}

#endif  // MORV_TEST_SEAMS

}  // namespace
}  // namespace morv_update
