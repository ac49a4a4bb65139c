// The update pass: the body of the thread "morv-update-check" that the
// desktop program starts once per launch. It counts the launch of a newly
// installed version (rolling it back when needed), finishes install
// transactions an earlier launch left open, asks the feed once and, with
// automatic download on, downloads, verifies and installs a newer version.
// Everything it has to say goes out as statuses on the channel; most are
// also saved in the status file, and a pass that ends in an error always
// leaves that failure there, unless it could not take the update lock
// (the file is written only under it). Blocking; one pass, no retry.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "morv_update/bundle_verifier.hpp"
#include "morv_update/staging.hpp"
#include "morv_update/status_channel.hpp"
#include "morv_update/update_error.hpp"
#include "morv_update/update_info.hpp"
#include "morv_update/update_installer.hpp"

namespace morv_update {

// What the pass is given, read by the desktop program at start-up.
struct UpdatePassSettings {
  std::string running_version;
  std::string feed_url;
  bool auto_download = true;
};

// MORV_UPDATE_URL when set and UTF-8 (even empty), else the built-in feed;
// automatic download off only for MORV_AUTO_DOWNLOAD "0", "false", "off".
UpdatePassSettings update_pass_settings_from_environment(std::string running_version);

// The pass's outside work, replaceable as a whole by tests.
struct UpdatePassServices {
  std::function<std::expected<std::optional<UpdateInfo>, UpdateError>(
      std::string_view running_version, const std::string& feed_url)>
      check_feed;
  std::function<std::expected<std::filesystem::path, UpdateError>(
      const UpdateInfo&, const std::filesystem::path& updates_dir, const EmitStatus&)>
      stage;
  const BundleVerifier* verifier = nullptr;
  const UpdateInstaller* installer = nullptr;
  // Finishes one open transaction file (`invoke_install_helper`).
  std::function<std::expected<void, UpdateError>(const std::filesystem::path& transaction_file,
                                                 const std::filesystem::path& updates_dir)>
      finish_transaction;

  // The feed over HTTPS, the built-in key, the system's tools, the
  // installed bundle's install program.
  static UpdatePassServices real();
};

// What the launch check gave: nothing to report, the rollback it made
// (already saved), or its failure (saved when it held the lock).
using LaunchCheck = std::expected<std::optional<UpdateStatus>, UpdateError>;

// The launch check (`record_launch_and_maybe_rollback`), which the desktop
// program runs first thing at start-up, before anything that can fail: a
// release that dies while starting must still have its launches counted,
// or it is never rolled back. Without an updates directory nothing is
// counted; the pass reports the directory's problem itself.
LaunchCheck check_this_launch(const std::expected<std::filesystem::path, UpdateError>& updates_dir,
                              std::string_view running_version);

// The rest of the pass after the launch check start-up ran: it reports the
// check's outcome, and goes on only when there was none.
void run_update_check(std::expected<std::filesystem::path, UpdateError> updates_dir,
                      StatusSender sender, UpdatePassSettings settings, LaunchCheck launch);
void run_update_check_after_launch_check(
    const UpdatePassServices& services,
    std::expected<std::filesystem::path, UpdateError> updates_dir, StatusSender sender,
    UpdatePassSettings settings, LaunchCheck launch);
// The whole pass, the launch check included.
void run_update_check_with(const UpdatePassServices& services,
                           std::expected<std::filesystem::path, UpdateError> updates_dir,
                           StatusSender sender, UpdatePassSettings settings);

// Confirms the running version healthy after the first successful refresh
// (the desktop program's worker runs it, without the lock); whether a
// marker was written does not matter to the caller.
std::expected<void, UpdateError> confirm_update_health(const std::filesystem::path& updates_dir,
                                                       std::string_view running_version);

}  // namespace morv_update
