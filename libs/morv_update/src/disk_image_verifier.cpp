// Verifying a downloaded disk image: the image, its ticket, and the one
// application inside it while it is mounted read-only.
#include <fmt/format.h>
#include <sys/stat.h>

#include "durable_file.hpp"
#include "morv_update/bundle_verifier.hpp"
#include "morv_update/command_runners.hpp"
#include "morv_update/macos_tools.hpp"
#include "morv_update/updates_dir_trust.hpp"

namespace morv_update {

std::expected<BundleVerification, UpdateError> MacOsBundleVerifier::verify(
    const UpdateInfo& release, const std::filesystem::path& disk_image,
    const std::filesystem::path& updates_dir) const {
  const std::string image = disk_image.string();
  if (auto ok = checked_command({tool_path(Tool::Hdiutil), {"verify", image}}, "verify disk image");
      !ok) {
    return std::unexpected(ok.error());
  }
  if (release.channel == "stable") {
    if (auto ok = checked_command({tool_path(Tool::Xcrun), {"stapler", "validate", image}},
                                  "validate notarization ticket");
        !ok) {
      return std::unexpected(ok.error());
    }
  }

  auto mounts = make_private_updates_dir(updates_dir, "mounts");
  if (!mounts) return std::unexpected(mounts.error());
  auto version = version_path_component(release.version.to_string());
  if (!version) return std::unexpected(version.error());
  const std::filesystem::path mount_point = *mounts / (*version + "-" + process_id_text());
  struct stat info {};
  if (::stat(mount_point.c_str(), &info) == 0) {
    return std::unexpected(UpdateError::integrity(
        fmt::format("stale update mount exists at {}", mount_point.string())));
  }
  std::error_code ec;
  if (!std::filesystem::create_directory(mount_point, ec) || ec) {
    return std::unexpected(UpdateError::io(ec ? ec : std::make_error_code(std::errc::file_exists),
                                           "create the mount point", mount_point));
  }

  if (auto attached = checked_command({tool_path(Tool::Hdiutil),
                                       {"attach", "-readonly", "-nobrowse", "-noautoopen",
                                        "-mountpoint", mount_point.string(), image}},
                                      "mount disk image read-only");
      !attached) {
    std::error_code ignored;
    std::filesystem::remove(mount_point, ignored);
    return std::unexpected(attached.error());
  }
  auto checked = verify_mounted_app(release, mount_point);
  auto detached = checked_command({tool_path(Tool::Hdiutil), {"detach", mount_point.string()}},
                                  "unmount verified disk image");
  std::error_code ignored;
  std::filesystem::remove(mount_point, ignored);  // only succeeds when empty
  if (!checked) return std::unexpected(checked.error());
  if (!detached) return std::unexpected(detached.error());
  return *checked;
}

}  // namespace morv_update
