// The install transaction's phases. Whether the exchange already happened
// is decided by which version the installed location holds (read from its
// property list) and by which sibling names exist, never by whether the
// installed bundle passes the full check: a failing check says nothing
// about which copy is the old application.
#include "install_run.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <system_error>

#include "morv_update/bundle_checks.hpp"
#include "morv_update/bundle_verifier.hpp"
#include "morv_update/command_runners.hpp"
#include "morv_update/install_manifest.hpp"
#include "morv_update/install_manifest_check.hpp"
#include "morv_update/macos_tools.hpp"
#include "stop_point.hpp"

namespace morv_update_helper {
namespace {

using morv_update::InstallManifest;
using morv_update::InstallPhase;
using morv_update::UpdateError;
using Result = std::expected<void, UpdateError>;

bool path_exists(const std::filesystem::path& path) {
  std::error_code ignored;
  return std::filesystem::exists(path, ignored);
}

class Run {
 public:
  Run(std::filesystem::path file, InstallManifest manifest, morv_update::SemVer version)
      : file_(std::move(file)),
        manifest_(std::move(manifest)),
        expected_{std::move(version), manifest_.architecture, manifest_.minimum_macos} {}

  Result start() {
    switch (manifest_.phase) {
      case InstallPhase::Ready:
        return {};
      case InstallPhase::RollingBack:
      case InstallPhase::RolledBack:
        return std::unexpected(
            UpdateError::install("install transaction was previously rolled back"));
      case InstallPhase::Prepared:
        return prepared();
      case InstallPhase::Swapped:
        return swapped();
    }
    return {};
  }

 private:
  const std::filesystem::path& destination() const { return manifest_.destination_bundle; }
  const std::filesystem::path& staging() const { return manifest_.staging_bundle; }
  const std::filesystem::path& backup() const { return manifest_.backup_bundle; }

  Result persist(InstallPhase phase) {
    manifest_.phase = phase;
    return morv_update::persist_install_manifest(file_, manifest_);
  }

  // Whether the installed location holds this transaction's version.
  std::expected<bool, UpdateError> destination_is_new() const {
    auto version = morv_update::bundle_update_version(destination());
    if (!version) return std::unexpected(version.error());
    return *version == expected_.version.to_string();
  }

  Result prepared() {
    if (path_exists(staging())) {
      // Staging beside an installed new version: the exchange happened and
      // staging is the old application. Otherwise staging is a copy of the
      // prepared bundle, which still exists, and may go.
      auto is_new = destination_is_new();
      if (!is_new) return std::unexpected(is_new.error());
      if (*is_new) {
        if (auto ok = persist(InstallPhase::Swapped); !ok) return ok;
        return post_swap();
      }
      std::error_code error;
      std::filesystem::remove_all(staging(), error);
      if (error)
        return std::unexpected(UpdateError::io(error, "remove the partial copy", staging()));
    }
    if (auto ok =
            morv_update::checked_command({morv_update::tool_path(morv_update::Tool::Ditto),
                                          {"--rsrc", "--extattr", "--acl",
                                           manifest_.source_bundle.string(), staging().string()}},
                                         "copy application to destination volume");
        !ok) {
      return ok;
    }
    stop_point("copied");
    if (auto ok = morv_update::verify_app_bundle(expected_, staging()); !ok) {
      return std::unexpected(ok.error());
    }
    if (auto ok = morv_update::sync_parent(staging()); !ok) {
      return std::unexpected(UpdateError::io(ok.error(), "flush the directory of", staging()));
    }
    if (auto ok = morv_update::atomic_swap_bundles(destination(), staging()); !ok) return ok;
    stop_point("exchanged");
    if (auto ok = persist(InstallPhase::Swapped); !ok) return ok;
    stop_point("recorded-swapped");
    return post_swap();
  }

  Result swapped() {
    // An earlier run that put the old application back and stopped before
    // recording it left the old version installed and the failed one under
    // the staging name: checking and exchanging again would reinstall the
    // failed version.
    if (path_exists(staging())) {
      auto is_new = destination_is_new();
      if (!is_new) return std::unexpected(is_new.error());
      if (!*is_new) {
        if (auto ok = persist(InstallPhase::RolledBack); !ok) return ok;
        return std::unexpected(
            UpdateError::install("install transaction was previously rolled back"));
      }
    }
    return post_swap();
  }

  Result post_swap() {
    auto check = morv_update::verify_app_bundle(expected_, destination());
    const bool staging_exists = path_exists(staging());
    if (check && staging_exists) {
      if (path_exists(backup())) {
        return std::unexpected(UpdateError::install(
            fmt::format("refusing to overwrite existing backup {}", backup().string())));
      }
      std::error_code error;
      std::filesystem::rename(staging(), backup(), error);
      if (error) return std::unexpected(UpdateError::io(error, "keep the backup", backup()));
      if (auto ok = morv_update::sync_parent(backup()); !ok) {
        return std::unexpected(UpdateError::io(ok.error(), "flush the directory of", backup()));
      }
      stop_point("backed-up");
      return persist(InstallPhase::Ready);
    }
    if (check) {
      if (!path_exists(backup())) {
        return std::unexpected(UpdateError::install(
            "installed update has neither its swap source nor last-known-good backup"));
      }
      return persist(InstallPhase::Ready);
    }
    if (!staging_exists) {
      // The old application is under the backup name already; exchanging
      // it back is the launch check's decision, not this program's.
      return std::unexpected(UpdateError::install(fmt::format(
          "installed bundle failed post-commit verification and no swap source remains: {}",
          check.error().message())));
    }
    if (auto ok = morv_update::atomic_swap_bundles(destination(), staging()); !ok) return ok;
    stop_point("swapped-back");
    if (auto ok = persist(InstallPhase::RolledBack); !ok) return ok;
    return std::unexpected(UpdateError::install(
        fmt::format("installed bundle failed post-commit verification and was rolled back: {}",
                    check.error().message())));
  }

  std::filesystem::path file_;
  InstallManifest manifest_;
  morv_update::BundleExpectation expected_;
};

}  // namespace

std::expected<void, UpdateError> execute_install_manifest(
    const std::filesystem::path& manifest_path) {
  auto manifest = morv_update::load_install_manifest(manifest_path);
  if (!manifest) return std::unexpected(manifest.error());
  auto version = morv_update::validate_install_manifest(*manifest);
  if (!version) return std::unexpected(version.error());
  return Run(manifest_path, std::move(*manifest), std::move(*version)).start();
}

}  // namespace morv_update_helper
