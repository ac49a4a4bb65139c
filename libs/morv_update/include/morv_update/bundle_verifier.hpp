// Whether a disk image and the application inside it may be installed,
// and whether an installed bundle is still what an update promised. Only
// the operating system's own tools are asked (see macos_tools.hpp); their
// reports are compared with the release. Blocking and single-threaded; the
// callers serialise the work under the update lock.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "morv_update/semver.hpp"
#include "morv_update/update_error.hpp"
#include "morv_update/update_info.hpp"

namespace morv_update {

// A successful bundle check. Callers only care that it succeeded.
struct BundleVerification {
  std::string bundle_identifier;
  std::string version;  // the update's version text
  std::string team_identifier;
  bool operator==(const BundleVerification&) const = default;
};

// What a bundle must match: from a release, or from an install
// transaction in the install program.
struct BundleExpectation {
  SemVer version;
  std::string architecture;  // "macos-aarch64" or "macos-x86_64"
  std::optional<std::string> minimum_macos;
  static BundleExpectation of(const UpdateInfo& release);
};

// The bundle checks, in order, returning the first failure: identifier,
// versions, executable, minimum macOS (and the running system's version),
// architecture, code signature, signing team, Gatekeeper.
std::expected<BundleVerification, UpdateError> verify_app_bundle(
    const BundleExpectation& expected, const std::filesystem::path& bundle);
std::expected<BundleVerification, UpdateError> verify_app_bundle(
    const UpdateInfo& release, const std::filesystem::path& bundle);

// Every directory named exactly "Morv.app" below `root`, depth first in
// directory order; a bundle is not entered, symbolic links are not
// followed.
std::expected<std::vector<std::filesystem::path>, std::error_code> find_morv_apps(
    const std::filesystem::path& root);

// Exactly one Morv.app in the mounted image (`Integrity` "expected exactly
// one Morv.app, found {}"), then `verify_app_bundle` on it.
std::expected<BundleVerification, UpdateError> verify_mounted_app(
    const UpdateInfo& release, const std::filesystem::path& mount_point);

// Checks a downloaded disk image.
class BundleVerifier {
 public:
  virtual ~BundleVerifier() = default;
  virtual std::expected<BundleVerification, UpdateError> verify(
      const UpdateInfo& release, const std::filesystem::path& disk_image,
      const std::filesystem::path& updates_dir) const = 0;
};

// Verifies the image, its notarization ticket (channel "stable" only),
// mounts it read-only at mounts/{version}-{pid}, checks the one bundle in
// it, and detaches it again whatever the check gave.
class MacOsBundleVerifier final : public BundleVerifier {
 public:
  std::expected<BundleVerification, UpdateError> verify(
      const UpdateInfo& release, const std::filesystem::path& disk_image,
      const std::filesystem::path& updates_dir) const override;
};

}  // namespace morv_update
