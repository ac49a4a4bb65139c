// The bundle checks and the disk-image verifier against stand-in tools
// that take the real tools' argument lists and print what they print: one
// row per check, in the order the checks run.
#include "morv_update/bundle_verifier.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "morv_testing/files.hpp"
#include "morv_testing/scoped_env.hpp"
#include "morv_testing/temp_dir.hpp"
#include "morv_update/build_settings.hpp"

namespace morv_update {
namespace {

#if defined(MORV_TEST_SEAMS)

using morv_testing::read_file;

class BundleVerifierTest : public ::testing::Test {
 public:  // the table rows below arrange the fixture directly
  BundleVerifierTest() {
    env_.set("MORV_TEST_TOOL_DIR", MORV_UPDATE_STANDIN_TOOLS);
    env_.set("MORV_STANDIN_LOG", (dir_ / "calls.log").string());
    env_.set("MORV_STANDIN_TEAM", std::string(expected_team_identifier()));
    for (const char* name :
         {"MORV_STANDIN_MACOS", "MORV_STANDIN_ARCHS", "MORV_STANDIN_CODESIGN_VERIFY",
          "MORV_STANDIN_SPCTL", "MORV_STANDIN_VERIFY", "MORV_STANDIN_ATTACH", "MORV_STANDIN_DETACH",
          "MORV_STANDIN_STAPLER"}) {
      env_.unset(name);
    }
    plist_ = {{"CFBundleIdentifier", std::string(expected_bundle_identifier())},
              {"CFBundleShortVersionString", "0.3.0"},
              {"CFBundleVersion", "42"},
              {"CFBundleExecutable", "Morv"},
              {"LSMinimumSystemVersion", "11.0"}};
    release_.version = SemVer::parse("0.3.0").value();
    release_.current_version = SemVer::parse("0.2.0").value();
  }

  // Writes a bundle at `dir`/Morv.app with the current property list.
  std::filesystem::path make_bundle(const std::filesystem::path& dir, bool executable = true) {
    const auto bundle = dir / "Morv.app";
    std::filesystem::create_directories(bundle / "Contents/MacOS");
    std::ofstream plist(bundle / "Contents/Info.plist");
    plist << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (const auto& [key, value] : plist_) {
      plist << "\t<key>" << key << "</key>\n\t<string>" << value << "</string>\n";
    }
    plist << "</dict>\n</plist>\n";
    if (executable) std::ofstream(bundle / "Contents/MacOS/Morv") << "binary";
    return bundle;
  }

  // A stand-in "disk image": a tar archive of `content`.
  std::filesystem::path make_image(const std::filesystem::path& content) {
    const auto image = dir_ / "Morv.dmg";
    const std::string command = "tar -cf '" + image.string() + "' -C '" + content.string() + "' .";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return image;
  }

  std::vector<std::string> calls() const {
    std::vector<std::string> lines;
    std::istringstream in(read_file(dir_ / "calls.log"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  void forget_calls() { std::filesystem::remove(dir_ / "calls.log"); }

  morv_testing::ScopedEnv env_;
  morv_testing::TempDir dir_;
  std::map<std::string, std::string> plist_;
  UpdateInfo release_;
};

TEST_F(BundleVerifierTest, APassingBundleRunsEveryToolInOrder) {
  release_.minimum_macos = "11";
  const auto bundle = make_bundle(dir_.path());
  auto verified = verify_app_bundle(release_, bundle);
  ASSERT_TRUE(verified) << verified.error().message();
  EXPECT_EQ(*verified, (BundleVerification{std::string(expected_bundle_identifier()), "0.3.0",
                                           std::string(expected_team_identifier())}));
  const std::string plist = (bundle / "Contents/Info.plist").string();
  const std::string b = bundle.string();
  EXPECT_EQ(calls(), (std::vector<std::string>{
                         "PlistBuddy -c Print :CFBundleIdentifier " + plist,
                         "PlistBuddy -c Print :CFBundleShortVersionString " + plist,
                         "PlistBuddy -c Print :CFBundleVersion " + plist,
                         "PlistBuddy -c Print :MorvUpdateVersion " + plist,
                         "PlistBuddy -c Print :CFBundleExecutable " + plist,
                         "PlistBuddy -c Print :LSMinimumSystemVersion " + plist,
                         "sw_vers -productVersion",
                         "lipo -archs " + b + "/Contents/MacOS/Morv",
                         "codesign --verify --deep --strict --verbose=2 " + b,
                         "codesign -dv --verbose=4 " + b,
                         "spctl --assess --type execute --verbose=4 " + b,
                     }));
}

TEST_F(BundleVerifierTest, EachCheckRefusesInItsTurn) {
  struct Row {
    const char* why;
    std::function<void(BundleVerifierTest&)> arrange;
    std::string message;
  };
  const Row rows[] = {
      {"identifier", [](auto& t) { t.plist_["CFBundleIdentifier"] = "com.example.Other"; },
       "update authenticity: unexpected bundle identifier \"com.example.Other\""},
      {"short version missing", [](auto& t) { t.plist_.erase("CFBundleShortVersionString"); },
       "update authenticity: read application metadata failed"},
      {"marketing version", [](auto& t) { t.plist_["CFBundleShortVersionString"] = "0.2.0"; },
       "update authenticity: bundle version mismatch: expected update 0.3.0 and marketing 0.3.0, "
       "got 0.2.0/0.2.0/42"},
      {"four-part build number", [](auto& t) { t.plist_["CFBundleVersion"] = "1.2.3.4"; },
       "update authenticity: bundle version mismatch: expected update 0.3.0 and marketing 0.3.0, "
       "got 0.3.0/0.3.0/1.2.3.4"},
      {"pre-release without MorvUpdateVersion",
       [](auto& t) { t.release_.version = SemVer::parse("0.3.0-beta.1").value(); },
       "update authenticity: bundle version mismatch: expected update 0.3.0-beta.1 and marketing "
       "0.3.0, got 0.3.0/0.3.0/42"},
      {"MorvUpdateVersion differs", [](auto& t) { t.plist_["MorvUpdateVersion"] = "0.3.0-rc.1"; },
       "update authenticity: bundle version mismatch: expected update 0.3.0 and marketing 0.3.0, "
       "got 0.3.0-rc.1/0.3.0/42"},
      {"executable", [](auto& t) { t.plist_["CFBundleExecutable"] = "Absent"; },
       "update integrity: bundle executable is missing"},
      {"minimum key required even without a release minimum",
       [](auto& t) { t.plist_.erase("LSMinimumSystemVersion"); },
       "update authenticity: read application metadata failed"},
      {"minimum differs", [](auto& t) { t.release_.minimum_macos = "12.0"; },
       "update authenticity: minimum macOS mismatch: feed 12.0, bundle 11.0"},
      {"bad minimum text", [](auto& t) { t.release_.minimum_macos = "eleven"; },
       "parse: invalid macOS version \"eleven\""},
      {"system too old",
       [](auto& t) {
         t.release_.minimum_macos = "12";
         t.plist_["LSMinimumSystemVersion"] = "12.0";
         t.env_.set("MORV_STANDIN_MACOS", "11.7.10");
       },
       "unsupported update: update requires macOS 12, current system is 11.7.10"},
      {"arm64e is not arm64", [](auto& t) { t.env_.set("MORV_STANDIN_ARCHS", "x86_64 arm64e"); },
       "update authenticity: bundle does not contain required architecture arm64: x86_64 arm64e"},
      {"unknown architecture", [](auto& t) { t.release_.architecture = "macos-riscv64"; },
       "unsupported update: unsupported feed architecture macos-riscv64"},
      {"code signature", [](auto& t) { t.env_.set("MORV_STANDIN_CODESIGN_VERIFY", "fail"); },
       "update authenticity: verify application code signature failed: {bundle}: a sealed resource "
       "is missing or invalid"},
      {"ad-hoc signature", [](auto& t) { t.env_.unset("MORV_STANDIN_TEAM"); },
       "update authenticity: unexpected signing Team ID \"not set\""},
      {"no team line", [](auto& t) { t.env_.set("MORV_STANDIN_TEAM", "none"); },
       "update authenticity: code signature has no TeamIdentifier"},
      {"Gatekeeper", [](auto& t) { t.env_.set("MORV_STANDIN_SPCTL", "reject"); },
       "update authenticity: assess application with Gatekeeper failed: {bundle}: "
       "rejected\nsource=Unnotarized Developer ID"},
  };
  for (const Row& row : rows) {
    BundleVerifierTest& t = *this;
    const auto saved_plist = plist_;
    const UpdateInfo saved_release = release_;
    row.arrange(t);
    const auto bundle = make_bundle(dir_ / row.why);
    auto verified = verify_app_bundle(release_, bundle);
    std::string message = row.message;
    if (auto at = message.find("{bundle}"); at != std::string::npos)
      message.replace(at, 8, bundle.string());
    ASSERT_FALSE(verified) << row.why;
    EXPECT_EQ(verified.error().message(), message) << row.why;
    plist_ = saved_plist;
    release_ = saved_release;
    env_.set("MORV_STANDIN_TEAM", std::string(expected_team_identifier()));
    for (const char* name : {"MORV_STANDIN_MACOS", "MORV_STANDIN_ARCHS",
                             "MORV_STANDIN_CODESIGN_VERIFY", "MORV_STANDIN_SPCTL"}) {
      env_.unset(name);
    }
  }
}

TEST_F(BundleVerifierTest, ReleaseWithoutMinimumNeverAsksTheSystem) {
  plist_["MorvUpdateVersion"] = "0.3.0-beta.1";
  release_.version = SemVer::parse("0.3.0-beta.1").value();
  ASSERT_TRUE(verify_app_bundle(release_, make_bundle(dir_.path())));
  for (const std::string& call : calls()) EXPECT_FALSE(call.starts_with("sw_vers")) << call;
}

TEST_F(BundleVerifierTest, DiskImageVerification) {
  morv_testing::TempDir content;
  make_bundle(content.path());
  const auto image = make_image(content.path());
  const auto updates = dir_ / "updates";
  const auto mount = updates / ("mounts/0.3.0-" + std::to_string(::getpid()));

  release_.channel = "stable";
  auto verified = MacOsBundleVerifier().verify(release_, image, updates);
  ASSERT_TRUE(verified) << verified.error().message();
  const auto log = calls();
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log[0], "hdiutil verify " + image.string());
  EXPECT_EQ(log[1], "xcrun stapler validate " + image.string());
  EXPECT_EQ(log[2], "hdiutil attach -readonly -nobrowse -noautoopen -mountpoint " + mount.string() +
                        " " + image.string());
  EXPECT_EQ(log.back(), "hdiutil detach " + mount.string());
  EXPECT_FALSE(std::filesystem::exists(mount)) << "the empty mount point is removed";

  forget_calls();
  release_.channel = "Stable";
  ASSERT_TRUE(MacOsBundleVerifier().verify(release_, image, updates));
  EXPECT_EQ(calls()[1].substr(0, 14), "hdiutil attach")
      << "only exactly \"stable\" asks for the ticket";
}

TEST_F(BundleVerifierTest, DiskImageRefusals) {
  const auto updates = dir_ / "updates";
  const auto mount = updates / ("mounts/0.3.0-" + std::to_string(::getpid()));
  morv_testing::TempDir one;
  make_bundle(one.path());
  morv_testing::TempDir two;
  make_bundle(two.path());
  make_bundle(two / "folder");

  struct Row {
    const char* why;
    const std::filesystem::path* content;
    std::vector<std::pair<const char*, const char*>> env;
    std::string message;
    bool detached;
  };
  const Row rows[] = {
      {"image",
       &one.path(),
       {{"MORV_STANDIN_VERIFY", "fail"}},
       "update authenticity: verify disk image failed: hdiutil: verify failed - corrupt image",
       false},
      {"ticket",
       &one.path(),
       {{"MORV_STANDIN_STAPLER", "fail"}},
       "update authenticity: validate notarization ticket failed",
       false},
      {"attach",
       &one.path(),
       {{"MORV_STANDIN_ATTACH", "fail"}},
       "update authenticity: mount disk image read-only failed: hdiutil: attach failed - image not "
       "recognized",
       false},
      {"two bundles",
       &two.path(),
       {},
       "update integrity: expected exactly one Morv.app, found 2",
       true},
      {"bundle check and detach both fail: the check wins",
       &one.path(),
       {{"MORV_STANDIN_SPCTL", "reject"}, {"MORV_STANDIN_DETACH", "fail"}},
       "update authenticity: assess application with Gatekeeper failed: " +
           (mount / "Morv.app").string() + ": rejected\nsource=Unnotarized Developer ID",
       true},
      {"detach",
       &one.path(),
       {{"MORV_STANDIN_DETACH", "fail"}},
       "update authenticity: unmount verified disk image failed: hdiutil: detach failed - Resource "
       "busy",
       true},
  };
  for (const Row& row : rows) {
    const auto image = make_image(*row.content);
    morv_testing::ScopedEnv env;
    for (const auto& [name, value] : row.env) env.set(name, value);
    forget_calls();
    release_.channel = "stable";
    auto verified = MacOsBundleVerifier().verify(release_, image, updates);
    ASSERT_FALSE(verified) << row.why;
    EXPECT_EQ(verified.error().message(), row.message) << row.why;
    const auto log = calls();
    EXPECT_EQ(!log.empty() && log.back().starts_with("hdiutil detach"), row.detached) << row.why;
    if (std::string(row.why) != "detach" &&
        std::string(row.why).find("detach") == std::string::npos) {
      EXPECT_FALSE(std::filesystem::exists(mount)) << row.why << ": the mount point is gone";
    }
    std::filesystem::remove_all(mount);
  }

  std::filesystem::create_directories(mount);
  auto stale = MacOsBundleVerifier().verify(release_, make_image(one.path()), updates);
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error().message(),
            "update integrity: stale update mount exists at " + mount.string());
  EXPECT_TRUE(std::filesystem::exists(mount)) << "nothing is removed";
}

#else

TEST(BundleVerifierTest, NeedsTestSeams) {
  GTEST_SKIP() << "needs a build with MORV_TEST_SEAMS=ON";
}

#endif

}  // namespace
}  // namespace morv_update
