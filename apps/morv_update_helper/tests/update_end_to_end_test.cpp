// A whole update on Linux: a loopback server serves a signed image (a
// stand-in: a tar archive holding the new Morv.app), the pass downloads,
// verifies and installs it with the system-tool stand-ins and the built
// install program inside the installed bundle; then the new version's
// launches are counted and, never confirmed, rolled back.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sodium.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "loopback_server.hpp"
#include "morv_testing/files.hpp"
#include "morv_testing/scoped_env.hpp"
#include "morv_testing/temp_dir.hpp"
#include "morv_update/asset_signature.hpp"
#include "morv_update/build_settings.hpp"
#include "morv_update/launch_health.hpp"
#include "morv_update/status_file.hpp"
#include "morv_update/update_pass.hpp"

namespace morv_update {
namespace {

#if defined(MORV_TEST_SEAMS)

namespace fs = std::filesystem;
using S = UpdateStatus;

using morv_testing::read_file;

std::string base64(const unsigned char* bytes, std::size_t size) {
  std::string out(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes, size, sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);
  return out;
}

void make_bundle(const fs::path& bundle, const std::string& version) {
  fs::create_directories(bundle / "Contents/MacOS");
  fs::create_directories(bundle / "Contents/Helpers");
  std::ofstream plist(bundle / "Contents/Info.plist");
  plist << "<plist version=\"1.0\">\n<dict>\n";
  const std::pair<const char*, std::string> keys[] = {
      {"CFBundleIdentifier", std::string(expected_bundle_identifier())},
      {"CFBundleShortVersionString", version},
      {"CFBundleVersion", "1"},
      {"CFBundleExecutable", "morv-native"},
      {"LSMinimumSystemVersion", "11.0"},
      {"MorvUpdateVersion", version}};
  for (const auto& [key, value] : keys) {
    plist << "\t<key>" << key << "</key>\n\t<string>" << value << "</string>\n";
  }
  plist << "</dict>\n</plist>\n";
  std::ofstream(bundle / "Contents/MacOS/morv-native") << version;
  fs::copy_file(MORV_UPDATE_HELPER_BINARY, bundle / "Contents/Helpers/morv-update-helper");
}

TEST(UpdateEndToEndTest, FoundDownloadedInstalledThenRolledBackWhenNeverConfirmed) {
  ASSERT_GE(sodium_init(), 0);
  morv_testing::ScopedEnv env;
  env.set("MORV_TEST_TOOL_DIR", MORV_UPDATE_STANDIN_TOOLS);
  env.set("MORV_STANDIN_TEAM", std::string(expected_team_identifier()));
  for (const char* name : {"MORV_STANDIN_LOG", "MORV_STANDIN_MACOS", "MORV_STANDIN_ARCHS",
                           "MORV_STANDIN_CODESIGN_VERIFY", "MORV_STANDIN_SPCTL",
                           "MORV_STANDIN_VERIFY", "MORV_STANDIN_ATTACH", "MORV_STANDIN_DETACH",
                           "MORV_STANDIN_STAPLER", "MORV_TEST_HELPER_STOP_AT", "http_proxy",
                           "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"}) {
    env.unset(name);
  }
  morv_testing::TempDir dir{"morv-e2e"};
  const fs::path installed = dir / "Applications/Morv.app";
  make_bundle(installed, "0.2.0");
  make_bundle(dir / "image/Morv.app", "0.3.0");
  const fs::path image_file = dir / "Morv.dmg";
  ASSERT_EQ(
      std::system(("tar -cf '" + image_file.string() + "' -C '" + (dir / "image").string() + "' .")
                      .c_str()),
      0);
  const std::string image = read_file(image_file);

  testing::LoopbackServer server;
  server.routes().Get("/Morv.dmg", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(image, "application/octet-stream");
  });
  server.start();

  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> pk{};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> sk{};
  crypto_sign_keypair(pk.data(), sk.data());
  UpdateInfo release;
  release.current_version = SemVer::parse("0.2.0").value();
  release.version = SemVer::parse("0.3.0").value();
  release.architecture = "macos-aarch64";
  release.channel = "stable";
  release.asset.url = server.url("/Morv.dmg");
  release.asset.size = image.size();
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(image.data()),
                     image.size());
  std::string hex;
  for (const unsigned char b : digest) hex += fmt::format("{:02x}", b);
  release.asset.sha256 = hex;
  const std::string payload = asset_signature_payload(release).value();
  unsigned char sig[crypto_sign_BYTES];
  crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(payload.data()),
                       payload.size(), sk.data());
  release.asset.signature = base64(sig, sizeof sig);

  // Everything real but the feed document and the key: the release comes
  // straight from the "feed", signed with the test key.
  const MacOsBundleVerifier verifier;
  const MacOsUpdateInstaller installer(installed / "Contents/MacOS/morv-native");
  UpdatePassServices services = UpdatePassServices::real();
  services.check_feed = [&](std::string_view, const std::string&) {
    return std::expected<std::optional<UpdateInfo>, UpdateError>(release);
  };
  const std::string key = base64(pk.data(), pk.size());
  services.stage = [&](const UpdateInfo& r, const fs::path& d, const EmitStatus& emit) {
    return stage_update_with_public_key(r, d, emit, key);
  };
  services.verifier = &verifier;
  services.installer = &installer;

  const fs::path updates = dir / "updates";
  const auto pass = [&](const std::string& running) {
    auto [sender, receiver] = make_status_channel();
    run_update_check_with(services, updates, std::move(sender), {running, "unused", true});
    std::vector<std::string> names;
    while (auto status = receiver.try_receive()) {
      if (const auto* failed = status->get<S::Failed>()) ADD_FAILURE() << failed->message;
      names.emplace_back(status->state_name());
    }
    return names;
  };

  const std::vector<std::string> installing = {"checking",   "update_available",     "downloading",
                                               "verifying",  "inspecting_bundle",    "staged",
                                               "installing", "ready_for_next_launch"};
  auto names = pass("0.2.0");
  std::erase(names, "downloading");
  auto expected = installing;
  std::erase(expected, "downloading");
  EXPECT_EQ(names, expected);
  EXPECT_EQ(read_file(installed / "Contents/MacOS/morv-native"), "0.3.0");
  const auto transactions = load_install_manifests(updates).value();
  ASSERT_EQ(transactions.size(), 1u);
  const InstallManifest& t = transactions.front().second;
  EXPECT_EQ(t.phase, InstallPhase::Ready);
  EXPECT_EQ(read_file(t.backup_bundle / "Contents/MacOS/morv-native"), "0.2.0");

  // The new version launches, never confirmed: the third launch swaps the
  // old application back and the version is never offered again.
  release.current_version = SemVer::parse("0.3.0").value();
  services.check_feed = [](std::string_view, const std::string&) {
    return std::expected<std::optional<UpdateInfo>, UpdateError>(std::optional<UpdateInfo>());
  };
  EXPECT_EQ(pass("0.3.0"), (std::vector<std::string>{"checking", "idle"}));
  EXPECT_EQ(pass("0.3.0"), (std::vector<std::string>{"checking", "idle"}));
  EXPECT_EQ(pass("0.3.0"), std::vector<std::string>{"rollback_scheduled"});
  EXPECT_EQ(read_file(installed / "Contents/MacOS/morv-native"), "0.2.0");

  release.current_version = SemVer::parse("0.2.0").value();
  services.check_feed = [&](std::string_view, const std::string&) {
    return std::expected<std::optional<UpdateInfo>, UpdateError>(release);
  };
  EXPECT_EQ(pass("0.2.0"), (std::vector<std::string>{"checking", "quarantined"}));
}

#endif  // MORV_TEST_SEAMS

}  // namespace
}  // namespace morv_update
