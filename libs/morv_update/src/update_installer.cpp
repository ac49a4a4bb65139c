// Preparing and running an install transaction.
#include "morv_update/update_installer.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <cerrno>

#include "durable_file.hpp"
#include "install_program_copy.hpp"
#include "morv_core/utf8.hpp"
#include "morv_core/uuid.hpp"
#include "morv_update/bundle_checks.hpp"
#include "morv_update/bundle_verifier.hpp"
#include "morv_update/command_runners.hpp"
#include "morv_update/install_manifest.hpp"
#include "morv_update/install_manifest_check.hpp"
#include "morv_update/install_siblings.hpp"
#include "morv_update/macos_tools.hpp"
#include "morv_update/updates_dir.hpp"
#include "morv_update/updates_dir_trust.hpp"
#include "process_run.hpp"

namespace morv_update {
namespace {

namespace fs = std::filesystem;

bool has_app_extension(const std::string& name) {
  const auto dot = name.rfind('.');
  return dot != std::string::npos && dot != 0 && name.substr(dot + 1) == "app";
}

std::expected<fs::path, UpdateError> own_executable() {
  std::error_code error;
  auto path = fs::read_symlink("/proc/self/exe", error);
  if (error)
    return std::unexpected(UpdateError::io(error, "find the running program", "/proc/self/exe"));
  return path;
}

}  // namespace

std::expected<fs::path, UpdateError> running_bundle(const fs::path& executable) {
  for (fs::path at = executable; !at.empty(); at = at.parent_path()) {
    const std::string name = at.filename().string();
    if (has_app_extension(name)) {
      if (name == "Morv.app") return at;
      break;
    }
    if (at == at.parent_path()) break;
  }
  return std::unexpected(UpdateError::install(
      "Morv is not running from Morv.app; refusing to replace an unknown target"));
}

std::expected<void, UpdateError> extract_install_bundle(const fs::path& mount_point,
                                                        const fs::path& prepared_bundle) {
  auto apps = find_morv_apps(mount_point);
  if (!apps) return std::unexpected(UpdateError::io(apps.error(), "search the image", mount_point));
  if (apps->size() != 1) {
    return std::unexpected(UpdateError::integrity(
        fmt::format("expected one installable Morv.app, found {}", apps->size())));
  }
  return checked_command(
      {tool_path(Tool::Ditto),
       {"--rsrc", "--extattr", "--acl", apps->front().string(), prepared_bundle.string()}},
      "copy verified application to install staging");
}

std::expected<void, UpdateError> invoke_install_helper(const fs::path& transaction_file,
                                                       const fs::path& updates_dir) {
  if (auto trusted = require_private_updates_dir(updates_dir, "transactions"); !trusted) {
    return trusted;
  }
  auto manifest = load_install_manifest(transaction_file);
  if (!manifest) return std::unexpected(manifest.error());
  // The record's texts become paths below (the version names a directory,
  // the bundles are exchanged): nothing is done for a record that the
  // install program itself would refuse.
  if (auto valid = validate_install_manifest(*manifest, SiblingNames::FreshOrPlain); !valid) {
    return std::unexpected(valid.error());
  }
  // What the install program copies from, and where its copy runs from.
  if (auto trusted =
          require_private_updates_dir(updates_dir, fs::path("prepared") / manifest->transaction_id);
      !trusted) {
    return trusted;
  }
  auto version = version_path_component(manifest->version);
  if (!version) return std::unexpected(version.error());
  auto dir = make_private_updates_dir(updates_dir, fs::path("helpers") / *version);
  if (!dir) return std::unexpected(dir.error());
  const fs::path helper = manifest->destination_bundle / "Contents/Helpers/morv-update-helper";
  auto copy = copy_install_program(helper, *dir);
  if (!copy) return std::unexpected(copy.error());
  if (auto ok = checked_command({tool_path(Tool::Codesign),
                                 {"--verify", "--strict", "--verbose=2", copy->path().string()}},
                                "verify copied update helper");
      !ok) {
    return ok;
  }
  // The same signer as the application itself: a valid signature alone
  // is had by anyone who signs ad hoc.
  auto report = command_combined_output(
      {tool_path(Tool::Codesign), {"-dv", "--verbose=4", copy->path().string()}});
  if (!report) return std::unexpected(report.error());
  if (auto team = require_expected_team_identifier(*report); !team) {
    return std::unexpected(team.error());
  }
  if (auto same = copy->still_at_its_path(); !same) return same;
  auto run = run_to_completion(copy->path(), {"--manifest", transaction_file.string()});
  if (!run)
    return std::unexpected(UpdateError::io(run.error(), "run the update helper", copy->path()));
  if (!run->success) {
    return std::unexpected(UpdateError::install(fmt::format(
        "update helper failed: {}", morv_core::trim_white_space(morv_core::utf8_lossy(run->err)))));
  }
  auto after = load_install_manifest(transaction_file);
  if (!after) return std::unexpected(after.error());
  if (after->phase != InstallPhase::Ready) {
    return std::unexpected(UpdateError::install(fmt::format(
        "update helper exited in unexpected phase {}", phase_display_name(after->phase))));
  }
  return {};
}

std::expected<void, UpdateError> MacOsUpdateInstaller::install(const UpdateInfo& release,
                                                               const fs::path& disk_image,
                                                               const fs::path& updates_dir) const {
  auto executable =
      executable_ ? std::expected<fs::path, UpdateError>(*executable_) : own_executable();
  if (!executable) return std::unexpected(executable.error());
  auto destination = running_bundle(*executable);
  if (!destination) return std::unexpected(destination.error());

  const std::string id = morv_core::Uuid::new_v4().to_simple();
  auto prepared_dir = make_private_updates_dir(updates_dir, fs::path("prepared") / id);
  if (!prepared_dir) return std::unexpected(prepared_dir.error());
  const fs::path prepared = *prepared_dir / "Morv.app";
  auto mounts = make_private_updates_dir(updates_dir, "mounts");
  if (!mounts) return std::unexpected(mounts.error());
  const fs::path mount_point = *mounts / ("install-" + id);
  std::error_code error;
  if (!fs::create_directory(mount_point, error) || error) {
    return std::unexpected(
        UpdateError::io(error ? error : std::make_error_code(std::errc::file_exists),
                        "create the mount point", mount_point));
  }
  if (auto ok = checked_command({tool_path(Tool::Hdiutil),
                                 {"attach", "-readonly", "-nobrowse", "-noautoopen", "-mountpoint",
                                  mount_point.string(), disk_image.string()}},
                                "mount verified update for installation");
      !ok) {
    fs::remove(mount_point, error);
    return ok;
  }
  auto extracted = extract_install_bundle(mount_point, prepared);
  auto detached = checked_command({tool_path(Tool::Hdiutil), {"detach", mount_point.string()}},
                                  "unmount install disk image");
  if (fs::is_empty(mount_point, error) && !error) fs::remove(mount_point, error);
  if (!extracted) return extracted;
  if (!detached) return detached;
  if (auto ok = verify_app_bundle(release, prepared); !ok) return std::unexpected(ok.error());

  const fs::path parent = destination->parent_path();
  if (parent.empty() || parent == *destination) {
    return std::unexpected(UpdateError::install("installed application has no parent directory"));
  }
  InstallManifest manifest;
  manifest.transaction_id = id;
  manifest.version = release.version.to_string();
  manifest.architecture = release.architecture;
  manifest.minimum_macos = release.minimum_macos;
  manifest.channel = release.channel;
  manifest.source_bundle = prepared;
  manifest.destination_bundle = *destination;
  // Chosen here, made by the install program.
  manifest.staging_bundle = fresh_sibling_path(parent, InstallSibling::Staging, id);
  manifest.backup_bundle = fresh_sibling_path(parent, InstallSibling::Backup, id);
  manifest.phase = InstallPhase::Prepared;
  if (auto valid = validate_install_manifest(manifest, SiblingNames::Fresh); !valid) {
    return std::unexpected(valid.error());
  }
  const fs::path file = transactions_dir(updates_dir) / install_manifest_file_name(id);
  if (auto ok = persist_install_manifest(file, manifest); !ok) return ok;
  return invoke_install_helper(file, updates_dir);
}

}  // namespace morv_update
