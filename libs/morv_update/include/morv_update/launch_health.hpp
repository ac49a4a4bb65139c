// Launch health: a newly installed version counts its launches until the
// desktop program confirms it works (its first refresh succeeded); the
// third unconfirmed launch puts the previous application back from its
// backup and marks the transaction rolled back, and a rolled-back version
// is never offered again. Also the update lock that keeps two processes of
// the desktop program out of the updater's files at once. All blocking.
//
// Files in the updates directory: transactions/update.lock (the holder's
// process id), health/{version}.attempts.json (`LaunchAttempts`),
// health/{version}.json (`HealthMarker`); pretty JSON, no final newline.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morv_update/install_manifest.hpp"
#include "morv_update/update_error.hpp"
#include "morv_update/update_status.hpp"

namespace morv_update {

inline constexpr std::uint32_t kLaunchLimit = 3;

struct LaunchAttempts {
  std::string version;
  std::uint32_t attempts = 0;
  bool operator==(const LaunchAttempts&) const = default;
};

struct HealthMarker {
  std::string version;
  std::uint64_t healthy_at_unix_seconds = 0;
  std::vector<std::string> transactions;  // ascending
  bool operator==(const HealthMarker&) const = default;
};

// The held update lock: an open, close-on-exec file, so no program started
// while it is held keeps the lock alive. Closing releases it.
class UpdateLock {
 public:
  explicit UpdateLock(int fd) : fd_(fd) {}
  UpdateLock(UpdateLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UpdateLock& operator=(UpdateLock&&) = delete;
  UpdateLock(const UpdateLock&) = delete;
  ~UpdateLock();

 private:
  int fd_;
};

// The lock, or none when another process holds it.
std::expected<std::optional<UpdateLock>, UpdateError> acquire_update_transaction_lock(
    const std::filesystem::path& updates_dir);

// Every transaction file in "transactions" ("install-*.json"), with its
// path; none when the directory is missing. An unreadable file fails all.
std::expected<std::vector<std::pair<std::filesystem::path, InstallManifest>>, UpdateError>
load_install_manifests(const std::filesystem::path& updates_dir);

// Counts this launch of `running_version` when a ready transaction
// installed it and it is not yet confirmed. The third count records the
// transaction rolling back, swaps the backup back in (only when it holds
// an older version: `Install` "last-known-good backup holds version {},
// not one older than {}" otherwise), records it rolled back and saves the
// status `RollbackScheduled`, which is also returned. A rollback an
// earlier launch left unfinished is finished first, whatever version runs.
// None: nothing to do (also when the lock is busy). A failure once the lock
// is held is also saved, as `Failed` with stage install, before the lock
// is let go.
std::expected<std::optional<UpdateStatus>, UpdateError> record_launch_and_maybe_rollback(
    const std::filesystem::path& updates_dir, std::string_view running_version);

// Writes the health marker for `version` and removes its launch counter;
// false when no ready transaction of that version exists. Runs without the
// lock.
std::expected<bool, UpdateError> mark_version_healthy(const std::filesystem::path& updates_dir,
                                                      std::string_view version);

// Whether a transaction of `version` was rolled back.
std::expected<bool, UpdateError> version_is_quarantined(const std::filesystem::path& updates_dir,
                                                        std::string_view version);
// The same over transactions already loaded.
bool quarantines_version(
    const std::vector<std::pair<std::filesystem::path, InstallManifest>>& transactions,
    std::string_view version);

}  // namespace morv_update
