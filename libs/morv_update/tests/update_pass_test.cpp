// The update pass with its outside work (feed, download, image check,
// install program) replaced by scripted stand-ins: the statuses it sends,
// in order, and what it leaves in the status file.
#include "morv_update/update_pass.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "morv_testing/scoped_env.hpp"
#include "morv_testing/temp_dir.hpp"
#include "morv_update/build_settings.hpp"
#include "morv_update/install_manifest.hpp"
#include "morv_update/launch_health.hpp"
#include "morv_update/status_file.hpp"
#include "test_transaction.hpp"

namespace morv_update {
namespace {

namespace fs = std::filesystem;
using S = UpdateStatus;

class AcceptingVerifier final : public BundleVerifier {
 public:
  std::expected<BundleVerification, UpdateError> verify(const UpdateInfo&, const fs::path&,
                                                        const fs::path&) const override {
    return BundleVerification{};
  }
};

class RecordingInstaller final : public UpdateInstaller {
 public:
  std::expected<void, UpdateError> install(const UpdateInfo&, const fs::path& image,
                                           const fs::path&) const override {
    images.push_back(image);
    return result;
  }
  mutable std::vector<fs::path> images;
  std::expected<void, UpdateError> result;
};

class UpdatePassTest : public ::testing::Test {
 public:  // the table rows below arrange the fixture directly
  UpdatePassTest() {
    release_.version = SemVer::parse("0.3.0").value();
    release_.current_version = SemVer::parse("0.2.0").value();
    services_.check_feed = [this](std::string_view, const std::string&) { return feed_; };
    services_.stage = [this](const UpdateInfo&, const fs::path& dir,
                             const EmitStatus& emit) -> std::expected<fs::path, UpdateError> {
      if (auto ok = emit(S::Downloading{"0.3.0", 10, 10}); !ok) return std::unexpected(ok.error());
      if (auto ok = emit(S::Verifying{"0.3.0"}); !ok) return std::unexpected(ok.error());
      const fs::path image = dir / "authenticated/0.3.0/Morv.dmg";
      fs::create_directories(image.parent_path());
      std::ofstream(image) << "image";
      return image;
    };
    services_.verifier = &verifier_;
    services_.installer = &installer_;
    services_.finish_transaction = [this](const fs::path& file, const fs::path&) {
      finished_.push_back(file.filename().string());
      return std::expected<void, UpdateError>();
    };
    feed_ = std::optional<UpdateInfo>(release_);
  }

  std::vector<UpdateStatus> run_pass(bool auto_download = true,
                                     std::expected<fs::path, UpdateError> dir = {}) {
    if (dir && dir->empty()) dir = updates_.path();
    auto [sender, receiver] = make_status_channel();
    run_update_check_with(services_, std::move(dir), std::move(sender),
                          {"0.2.0", "https://feed.invalid/releases/latest.json", auto_download});
    std::vector<UpdateStatus> got;
    while (auto status = receiver.try_receive()) got.push_back(*status);
    EXPECT_TRUE(receiver.finished());
    return got;
  }

  void write_transaction(const std::string& id, const std::string& version, InstallPhase phase) {
    testing::write_test_transaction(updates_.path(), apps_.path(), id, version, phase);
  }

  morv_testing::TempDir updates_;
  morv_testing::TempDir apps_;
  UpdateInfo release_;
  std::expected<std::optional<UpdateInfo>, UpdateError> feed_;
  AcceptingVerifier verifier_;
  RecordingInstaller installer_;
  std::vector<std::string> finished_;
  UpdatePassServices services_;
};

TEST_F(UpdatePassTest, AutomaticUpdateReportsEveryStepInOrder) {
  const fs::path verified = updates_ / "verified/0.3.0/Morv.dmg";
  const std::vector<UpdateStatus> expected = {
      S::Checking{},          S::UpdateAvailable{"0.3.0"},   S::Downloading{"0.3.0", 10, 10},
      S::Verifying{"0.3.0"},  S::InspectingBundle{"0.3.0"},  S::Staged{"0.3.0", verified},
      S::Installing{"0.3.0"}, S::ReadyForNextLaunch{"0.3.0"}};
  EXPECT_EQ(run_pass(), expected);
  EXPECT_EQ(installer_.images, std::vector<fs::path>{verified});
  EXPECT_EQ(load_persisted_status(updates_.path()).value(),
            std::optional<UpdateStatus>(S::ReadyForNextLaunch{"0.3.0"}));
}

TEST_F(UpdatePassTest, FeedOutcomesEndThePassWhereTheyShould) {
  const UpdateError transport = UpdateError::http("connection refused");
  const UpdateError install = UpdateError::install("update helper failed: boom");
  const struct {
    const char* what;
    std::function<void(UpdatePassTest&)> arrange;
    bool auto_download;
    std::vector<UpdateStatus> expected;
  } cases[] = {
      {"no newer release",
       [](UpdatePassTest& t) { t.feed_ = std::optional<UpdateInfo>(); },
       true,
       {S::Checking{}, S::Idle{}}},
      {"automatic download off",
       [](UpdatePassTest&) {},
       false,
       {S::Checking{}, S::UpdateAvailable{"0.3.0"}}},
      {"transport failure",
       [&](UpdatePassTest& t) { t.feed_ = std::unexpected(transport); },
       true,
       {S::Checking{}, S::failed_from(transport)}},
      {"rolled back before",
       [](UpdatePassTest& t) { t.write_transaction("aaaa", "0.3.0", InstallPhase::RolledBack); },
       true,
       {S::Checking{}, S::Quarantined{"0.3.0"}}},
      {"install fails",
       [&](UpdatePassTest& t) { t.installer_.result = std::unexpected(install); },
       true,
       {S::Checking{}, S::UpdateAvailable{"0.3.0"}, S::Downloading{"0.3.0", 10, 10},
        S::Verifying{"0.3.0"}, S::InspectingBundle{"0.3.0"},
        S::Staged{"0.3.0", "" /* replaced below */}, S::Installing{"0.3.0"},
        S::failed_from(install)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(updates_ / "transactions");
    feed_ = std::optional<UpdateInfo>(release_);
    installer_.result = {};
    c.arrange(*this);
    auto expected = c.expected;
    for (auto& status : expected) {
      if (status.get<S::Staged>())
        status = S::Staged{"0.3.0", updates_ / "verified/0.3.0/Morv.dmg"};
    }
    const auto got = run_pass(c.auto_download);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(load_persisted_status(updates_.path()).value(),
              std::optional<UpdateStatus>(expected.back()));
  }
  // Failed by the error's kind: a transport failure while checking is a
  // retryable download failure.
  EXPECT_EQ(S::failed_from(transport).get<S::Failed>()->stage, UpdateStage::Download);
}

TEST_F(UpdatePassTest, NoUpdatesDirectoryIsACheckFailure) {
  const auto error = UpdateError::io("Application Support directory not found");
  const std::vector<UpdateStatus> expected = {
      S::Failed{UpdateStage::Check, false, error.message()}};
  EXPECT_EQ(run_pass(true, std::unexpected(error)), expected);
}

TEST_F(UpdatePassTest, OpenTransactionsAreFinishedInNameOrderBeforeTheFeed) {
  write_transaction("bbbb", "0.2.1", InstallPhase::Swapped);
  write_transaction("aaaa", "0.2.0", InstallPhase::Prepared);
  write_transaction("cccc", "0.1.0", InstallPhase::Ready);
  feed_ = std::optional<UpdateInfo>();
  const std::vector<UpdateStatus> expected = {
      S::Installing{"0.2.0"}, S::ReadyForNextLaunch{"0.2.0"},
      S::Installing{"0.2.1"}, S::ReadyForNextLaunch{"0.2.1"},
      S::Checking{},          S::Idle{}};
  EXPECT_EQ(run_pass(), expected);
  EXPECT_EQ(finished_, (std::vector<std::string>{"install-aaaa.json", "install-bbbb.json"}));

  // A transaction the install program cannot finish stops the pass.
  write_transaction("dddd", "0.2.2", InstallPhase::Prepared);
  services_.finish_transaction = [](const fs::path&, const fs::path&) {
    return std::expected<void, UpdateError>(
        std::unexpected(UpdateError::install("update helper failed: no")));
  };
  const auto got = run_pass();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back(), UpdateStatus(S::Failed{UpdateStage::Install, false,
                                               "update install: update helper failed: no"}));
}

// Whatever step a pass ended at, the status file says what the window was
// told: a failure, not the last step reached. Only a pass that could not
// take the lock leaves the file alone.
TEST_F(UpdatePassTest, APassEndedByAnErrorSavesItsFailure) {
  const fs::path transactions = updates_ / "transactions";
  const std::string unreadable = "{\"schema_version\": 1,";
  const std::string unreadable_text = install_manifest_from_json(unreadable).error().message();
  const auto write_unreadable = [transactions, unreadable] {
    fs::create_directories(transactions);
    std::ofstream(transactions / "install-ffff.json") << unreadable;
  };
  const UpdateError helper_failed = UpdateError::install("update helper failed: no");
  const UpdateStatus parse_failure = S::Failed{UpdateStage::Check, false, unreadable_text};
  const UpdateStatus lock_refused = S::failed_from(
      UpdateError::io(std::make_error_code(std::errc::too_many_symbolic_link_levels)));
  const std::vector<UpdateStatus> inspected = {S::Checking{}, S::UpdateAvailable{"0.3.0"},
                                               S::Downloading{"0.3.0", 10, 10},
                                               S::Verifying{"0.3.0"}, S::InspectingBundle{"0.3.0"}};
  const auto then = [](std::vector<UpdateStatus> statuses, UpdateStatus last) {
    statuses.push_back(std::move(last));
    return statuses;
  };
  struct Row {
    const char* what;
    std::function<void(UpdatePassTest&)> arrange;
    std::vector<UpdateStatus> sent;
    UpdateStatus saved;
  };
  const Row rows[] = {
      {"launch check",
       [&](UpdatePassTest&) { write_unreadable(); },
       {S::Failed{UpdateStage::Install, false, unreadable_text}},
       S::Failed{UpdateStage::Install, false, unreadable_text}},
      {"recovery",
       [&](UpdatePassTest& t) {
         t.write_transaction("aaaa", "0.3.0", InstallPhase::Prepared);
         t.services_.finish_transaction = [&](const fs::path&, const fs::path&) {
           return std::expected<void, UpdateError>(std::unexpected(helper_failed));
         };
       },
       {S::Installing{"0.3.0"}, S::Failed{UpdateStage::Install, false, helper_failed.message()}},
       S::Failed{UpdateStage::Install, false, helper_failed.message()}},
      {"transactions unreadable once the feed answered",
       [&](UpdatePassTest& t) {
         t.services_.check_feed = [&](std::string_view, const std::string&) {
           write_unreadable();
           return t.feed_;
         };
       },
       {S::Checking{}, parse_failure},
       parse_failure},
      {"verified image cannot be kept",
       [&](UpdatePassTest&) { std::ofstream(updates_ / "verified") << "in the way"; },
       then(inspected, S::Failed{UpdateStage::Download, true, ""}),
       S::Failed{UpdateStage::Download, true, ""}},
      {"lock refused at the feed check",
       [&](UpdatePassTest& t) {
         t.write_transaction("aaaa", "0.3.0", InstallPhase::Prepared);
         t.services_.finish_transaction = [&](const fs::path&, const fs::path&) {
           fs::remove(transactions / "update.lock");
           fs::create_symlink(updates_ / "elsewhere", transactions / "update.lock");
           return std::expected<void, UpdateError>();
         };
       },
       {S::Installing{"0.3.0"}, S::ReadyForNextLaunch{"0.3.0"}, lock_refused},
       S::ReadyForNextLaunch{"0.3.0"}},
  };
  const UpdatePassServices original = services_;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    fs::remove_all(updates_.path());
    fs::create_directories(updates_.path());
    services_ = original;
    feed_ = std::optional<UpdateInfo>(release_);
    row.arrange(*this);
    const auto got = run_pass();
    auto saved = load_persisted_status(updates_.path());
    auto expected_sent = row.sent;
    auto expected_saved = row.saved;
    // The operating system's wording of the io error is its own.
    const auto* failed = got.empty() ? nullptr : got.back().get<S::Failed>();
    if (auto* f = expected_sent.back().get<S::Failed>(); f && f->message.empty() && failed) {
      EXPECT_TRUE(failed->message.starts_with("io: ")) << failed->message;
      expected_sent.back() = got.back();
      expected_saved = got.back();
    }
    EXPECT_EQ(got, expected_sent);
    EXPECT_EQ(saved.value_or(std::nullopt), std::optional<UpdateStatus>(expected_saved));
  }
}

TEST_F(UpdatePassTest, SecondInstanceSendsTheSavedStatusWithoutTouchingIt) {
  ASSERT_TRUE(persist_status(updates_.path(), S::Downloading{"0.3.0", 5, 10}));
  write_transaction("aaaa", "0.2.0", InstallPhase::Prepared);
  auto held = acquire_update_transaction_lock(updates_.path());
  ASSERT_TRUE(held && *held);
  const std::vector<UpdateStatus> expected = {S::Downloading{"0.3.0", 5, 10}};
  EXPECT_EQ(run_pass(), expected);
  EXPECT_TRUE(finished_.empty());
  EXPECT_EQ(load_persisted_status(updates_.path()).value(),
            std::optional<UpdateStatus>(S::Downloading{"0.3.0", 5, 10}));
}

#if defined(MORV_TEST_SEAMS)
// Recovery finished an install of 0.3.0; the same pass then finds 0.3.0 in
// the feed: it is already installed and waits for the next launch.
TEST_F(UpdatePassTest, VersionAlreadyInstalledIsNotInstalledAgain) {
  morv_testing::ScopedEnv env;
  env.set("MORV_TEST_TOOL_DIR", MORV_UPDATE_STANDIN_TOOLS);
  env.unset("MORV_STANDIN_LOG");
  fs::create_directories(apps_ / "Morv.app/Contents");
  std::ofstream(apps_ / "Morv.app/Contents/Info.plist")
      << "<plist>\n<dict>\n\t<key>CFBundleShortVersionString</key>\n\t<string>0.3.0</string>\n"
         "</dict>\n</plist>\n";
  write_transaction("aaaa", "0.3.0", InstallPhase::Prepared);
  services_.finish_transaction = [this](const fs::path& file, const fs::path&) {
    auto m = load_install_manifest(file).value();
    m.phase = InstallPhase::Ready;
    return persist_install_manifest(file, m);
  };
  const std::vector<UpdateStatus> expected = {S::Installing{"0.3.0"},
                                              S::ReadyForNextLaunch{"0.3.0"}, S::Checking{},
                                              S::ReadyForNextLaunch{"0.3.0"}};
  EXPECT_EQ(run_pass(), expected);
  EXPECT_TRUE(installer_.images.empty());
}
#endif

TEST(UpdatePassSettingsTest, EnvironmentChoosesFeedAndAutomaticDownload) {
  const struct {
    const char* url;  // null: unset
    const char* auto_download;
    std::string feed;
    bool on;
  } cases[] = {
      {nullptr, nullptr, builtin_feed_url(), true},
      {"", "off", "", false},
      {"http://127.0.0.1:9/feed.json", "0", "http://127.0.0.1:9/feed.json", false},
      {nullptr, "false", builtin_feed_url(), false},
      {nullptr, "OFF", builtin_feed_url(), true},
      {nullptr, "no", builtin_feed_url(), true},
      {"\xff", "", builtin_feed_url(), true},
  };
  for (const auto& c : cases) {
    morv_testing::ScopedEnv env;
    if (c.url) {
      env.set("MORV_UPDATE_URL", c.url);
    } else {
      env.unset("MORV_UPDATE_URL");
    }
    if (c.auto_download) {
      env.set("MORV_AUTO_DOWNLOAD", c.auto_download);
    } else {
      env.unset("MORV_AUTO_DOWNLOAD");
    }
    const auto settings = update_pass_settings_from_environment("0.2.0");
    EXPECT_EQ(settings.feed_url, c.feed);
    EXPECT_EQ(settings.auto_download, c.on) << (c.auto_download ? c.auto_download : "unset");
    EXPECT_EQ(settings.running_version, "0.2.0");
  }
}

}  // namespace
}  // namespace morv_update
