// The update pass.
#include "morv_update/update_pass.hpp"

#include <algorithm>
#include <cstdlib>

#include "morv_core/log.hpp"
#include "morv_core/utf8.hpp"
#include "morv_update/build_settings.hpp"
#include "morv_update/bundle_checks.hpp"
#include "morv_update/feed_check.hpp"
#include "morv_update/install_manifest.hpp"
#include "morv_update/launch_health.hpp"
#include "morv_update/status_file.hpp"
#include "morv_update/update_cleanup.hpp"
#include "morv_update/updates_dir.hpp"

namespace morv_update {
namespace {

namespace fs = std::filesystem;

void send_failure(StatusSender& sender, const UpdateError& error, UpdateStage stage) {
  sender.send(UpdateStatus::Failed{stage, false, error.message()});
}

// Open transactions left by an earlier launch, finished in file-name order.
// False: the pass ends here.
bool recover_pending_install_transactions(const UpdatePassServices& services,
                                          const fs::path& updates_dir, StatusSender& sender) {
  auto lock = acquire_update_transaction_lock(updates_dir);
  if (!lock) {
    // Without the lock the status file is not this process's to write.
    send_failure(sender, lock.error(), UpdateStage::Install);
    return false;
  }
  if (!*lock) return true;
  // Saved under the lock, so the status file never goes on saying
  // "installing" after the install failed; sent even when that save fails.
  const auto fail = [&](const UpdateError& error) {
    const UpdateStatus failed = UpdateStatus::Failed{UpdateStage::Install, false, error.message()};
    (void)persist_status(updates_dir, failed);
    sender.send(failed);
    return false;
  };
  const fs::path dir = transactions_dir(updates_dir);
  std::error_code error;
  if (!fs::is_directory(dir, error)) return true;
  std::vector<fs::path> candidates;
  fs::directory_iterator it(dir, error);
  if (error) return fail(UpdateError::io(error, "list transactions", dir));
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) break;
    const std::string name = it->path().filename().string();
    if (morv_core::is_valid_utf8(name) && name.starts_with("install-") && name.ends_with(".json")) {
      candidates.push_back(it->path());
    }
  }
  std::ranges::sort(candidates);
  for (const auto& file : candidates) {
    auto manifest = load_install_manifest(file);
    if (!manifest) return fail(manifest.error());
    // Only an install under way is finished here; a rollback under way is
    // the launch check's.
    if (manifest->phase != InstallPhase::Prepared && manifest->phase != InstallPhase::Swapped) {
      continue;
    }
    if (auto ok = emit_status(updates_dir, UpdateStatus::Installing{manifest->version}, sender);
        !ok) {
      return fail(ok.error());
    }
    if (auto ok = services.finish_transaction(file, updates_dir); !ok) return fail(ok.error());
    if (auto ok =
            emit_status(updates_dir, UpdateStatus::ReadyForNextLaunch{manifest->version}, sender);
        !ok) {
      return fail(ok.error());
    }
  }
  remove_unneeded_update_files(updates_dir);
  return true;
}

using Transactions = std::vector<std::pair<fs::path, InstallManifest>>;

// Whether a ready transaction already installed `version` (it waits for the
// next launch): offering it again would download and install it twice.
bool already_installed(const Transactions& transactions, const std::string& version) {
  for (const auto& [file, manifest] : transactions) {
    if (manifest.version != version || manifest.phase != InstallPhase::Ready) continue;
    auto installed = bundle_update_version(manifest.destination_bundle);
    if (installed && *installed == version) return true;
  }
  return false;
}

void feed_check(const UpdatePassServices& services, const fs::path& updates_dir,
                StatusSender& sender, const UpdatePassSettings& settings) {
  auto lock = acquire_update_transaction_lock(updates_dir);
  if (!lock) {
    // Sent, not saved: the status file is written only under the lock.
    sender.send(UpdateStatus::failed_from(lock.error()));
    return;
  }
  if (!*lock) {
    auto saved = load_persisted_status(updates_dir);
    if (!saved) return;
    sender.send(saved->value_or(UpdateStatus::Idle{}));
    return;
  }
  const auto emit = [&](const UpdateStatus& status) {
    return emit_status(updates_dir, status, sender);
  };
  // A failure whose own save fails is lost, as any failed save ends the pass.
  const auto fail = [&](const UpdateError& error) {
    (void)emit_failure(updates_dir, error, sender);
  };
  if (!emit(UpdateStatus::Checking{})) return;
  auto release = services.check_feed(settings.running_version, settings.feed_url);
  if (!release) return fail(release.error());
  if (!*release) {
    (void)emit(UpdateStatus::Idle{});
    return;
  }
  const std::string version = (*release)->version.to_string();
  auto transactions = load_install_manifests(updates_dir);
  if (!transactions) return fail(transactions.error());
  if (quarantines_version(*transactions, version)) {
    (void)emit(UpdateStatus::Quarantined{version});
    return;
  }
  if (already_installed(*transactions, version)) {
    (void)emit(UpdateStatus::ReadyForNextLaunch{version});
    return;
  }
  if (!emit(UpdateStatus::UpdateAvailable{version})) return;
  if (!settings.auto_download) return;
  auto authenticated = services.stage(**release, updates_dir, emit);
  if (!authenticated) return fail(authenticated.error());
  if (!emit(UpdateStatus::InspectingBundle{version})) return;
  if (auto ok = services.verifier->verify(**release, *authenticated, updates_dir); !ok) {
    return fail(ok.error());
  }
  auto verified = promote_verified_artifact(**release, updates_dir, *authenticated);
  if (!verified) return fail(verified.error());
  const UpdateStatus staged = UpdateStatus::Staged{version, *verified};
  if (!emit(staged)) return;
  if (!emit(UpdateStatus::Installing{version})) return;
  auto image = staged_path(staged);
  if (!image) return fail(image.error());
  if (auto ok = services.installer->install(**release, *image, updates_dir); !ok) {
    return fail(ok.error());
  }
  (void)emit(UpdateStatus::ReadyForNextLaunch{version});
  remove_unneeded_update_files(updates_dir);
}

}  // namespace

UpdatePassSettings update_pass_settings_from_environment(std::string running_version) {
  UpdatePassSettings settings;
  settings.running_version = std::move(running_version);
  const char* url = std::getenv("MORV_UPDATE_URL");
  settings.feed_url = url && morv_core::is_valid_utf8(url) ? std::string(url) : builtin_feed_url();
  const char* auto_download = std::getenv("MORV_AUTO_DOWNLOAD");
  if (auto_download) {
    const std::string_view value = auto_download;
    settings.auto_download = !(value == "0" || value == "false" || value == "off");
  }
  return settings;
}

UpdatePassServices UpdatePassServices::real() {
  static const MacOsBundleVerifier verifier;
  static const MacOsUpdateInstaller installer;
  UpdatePassServices services;
  services.check_feed = [](std::string_view running, const std::string& url) {
    return check_for_update(running, url);
  };
  services.stage = [](const UpdateInfo& release, const fs::path& dir, const EmitStatus& emit) {
    return stage_update(release, dir, emit);
  };
  services.verifier = &verifier;
  services.installer = &installer;
  services.finish_transaction = [](const fs::path& file, const fs::path& dir) {
    return invoke_install_helper(file, dir);
  };
  return services;
}

LaunchCheck check_this_launch(const std::expected<fs::path, UpdateError>& updates_dir,
                              std::string_view running_version) {
  if (!updates_dir) return std::optional<UpdateStatus>();
  return record_launch_and_maybe_rollback(*updates_dir, running_version);
}

void run_update_check(std::expected<fs::path, UpdateError> updates_dir, StatusSender sender,
                      UpdatePassSettings settings, LaunchCheck launch) {
  run_update_check_after_launch_check(UpdatePassServices::real(), std::move(updates_dir),
                                      std::move(sender), std::move(settings), std::move(launch));
}

void run_update_check_after_launch_check(const UpdatePassServices& services,
                                         std::expected<fs::path, UpdateError> updates_dir,
                                         StatusSender sender, UpdatePassSettings settings,
                                         LaunchCheck launch) {
  if (!updates_dir) return send_failure(sender, updates_dir.error(), UpdateStage::Check);
  if (!launch) return send_failure(sender, launch.error(), UpdateStage::Install);
  if (*launch) {
    sender.send(**launch);
    return;
  }
  if (!recover_pending_install_transactions(services, *updates_dir, sender)) return;
  feed_check(services, *updates_dir, sender, settings);
}

void run_update_check_with(const UpdatePassServices& services,
                           std::expected<fs::path, UpdateError> updates_dir, StatusSender sender,
                           UpdatePassSettings settings) {
  LaunchCheck launch = check_this_launch(updates_dir, settings.running_version);
  run_update_check_after_launch_check(services, std::move(updates_dir), std::move(sender),
                                      std::move(settings), std::move(launch));
}

std::expected<void, UpdateError> confirm_update_health(const fs::path& updates_dir,
                                                       std::string_view running_version) {
  auto marked = mark_version_healthy(updates_dir, running_version);
  if (!marked) return std::unexpected(marked.error());
  // Usual for a version installed by hand; for an update it means the
  // program runs as another version than the one installed, which would
  // then be rolled back.
  if (!*marked) {
    morv_core::log::info("morv_update", "no installed update of the running version to confirm",
                         {{"version", std::string(running_version)}});
  }
  return {};
}

}  // namespace morv_update
