// Launch counting, rollback, health confirmation and the update lock.
#include "morv_update/launch_health.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <nlohmann/json.hpp>

#include "durable_file.hpp"
#include "json_reader.hpp"
#include "morv_update/bundle_checks.hpp"
#include "morv_update/bundle_verifier.hpp"
#include "morv_update/install_siblings.hpp"
#include "morv_update/semver.hpp"
#include "morv_update/status_file.hpp"
#include "morv_update/updates_dir.hpp"
#include "morv_update/updates_dir_trust.hpp"

namespace morv_update {
namespace {

namespace fs = std::filesystem;
using ordered = nlohmann::ordered_json;

UpdateError os_error(std::string_view step, const fs::path& path) {
  return UpdateError::io(std::error_code(errno, std::generic_category()), step, path);
}

bool is_transaction_file_name(const std::string& name) {
  return name.size() >= 8 && name.starts_with("install-") && name.ends_with(".json");
}

bool is_regular(const fs::path& path) {
  std::error_code ignored;
  return fs::is_regular_file(path, ignored);
}
bool dir_exists(const fs::path& path) {
  std::error_code ignored;
  return fs::is_directory(path, ignored);
}

fs::path health_dir(const fs::path& updates_dir) { return updates_dir / "health"; }

std::expected<LaunchAttempts, UpdateError> attempts_from_json(std::string_view text) {
  const auto fail = [](const json::JsonError& e) {
    return std::unexpected(UpdateError::parse(e.message()));
  };
  auto doc = json::parse_document(text);
  if (!doc) return fail(doc.error());
  auto fields = json::ObjectFields::of(*doc, "struct LaunchAttempts");
  if (!fields) return fail(fields.error());
  auto version = fields->require("version");
  if (!version) return fail(version.error());
  auto attempts = fields->require("attempts");
  if (!attempts) return fail(attempts.error());
  auto version_text = json::as_string(**version);
  if (!version_text) return fail(version_text.error());
  auto count = json::as_u32(**attempts);
  if (!count) return fail(count.error());
  return LaunchAttempts{*version_text, *count};
}

std::string to_pretty(const ordered& doc) {
  return doc.dump(2, ' ', false, ordered::error_handler_t::replace);
}

std::expected<void, UpdateError> write_attempts(const fs::path& counter,
                                                const LaunchAttempts& attempts) {
  if (!counter.has_parent_path()) {
    return std::unexpected(UpdateError::install("launch-attempt path has no parent"));
  }
  if (auto ok = make_directories(counter.parent_path()); !ok) return ok;
  ordered doc;
  doc["version"] = attempts.version;
  doc["attempts"] = attempts.attempts;
  return replace_file_durably(counter,
                              counter.parent_path() / (".launch-attempts.tmp-" + process_id_text()),
                              to_pretty(doc));
}

// Whether `text` is a version below `failed`.
bool older_version(const std::string& text, const SemVer& failed) {
  auto parsed = SemVer::parse(text);
  return parsed && *parsed < failed;
}

// Puts the application the failed version replaced back in place, unless
// an earlier launch already did, then records the transaction rolled back
// and saves `RollbackScheduled`. The backup is swapped in only when it
// holds an older version: a backup that is anything else would replace
// the installed application with an unknown one.
std::expected<UpdateStatus, UpdateError> finish_rollback(const fs::path& updates_dir,
                                                         const fs::path& file,
                                                         InstallManifest& manifest) {
  auto failed = SemVer::parse(manifest.version);
  if (!failed) return std::unexpected(UpdateError::parse(failed.error()));
  auto installed = bundle_update_version(manifest.destination_bundle);
  if (!installed) return std::unexpected(installed.error());
  auto backup = bundle_update_version(manifest.backup_bundle);
  if (!backup) return std::unexpected(backup.error());
  const bool swapped_already = older_version(*installed, *failed) && *backup == manifest.version;
  if (!swapped_already) {
    // Only directories of this user, reached through no link, are
    // exchanged: a name in a shared directory proves nothing.
    if (auto ok = require_own_directory(manifest.destination_bundle); !ok) {
      return std::unexpected(ok.error());
    }
    if (auto ok = require_own_directory(manifest.backup_bundle); !ok) {
      return std::unexpected(ok.error());
    }
    if (!older_version(*backup, *failed)) {
      return std::unexpected(UpdateError::install(
          fmt::format("last-known-good backup holds version {}, not one older than {}", *backup,
                      manifest.version)));
    }
    if (auto ok = atomic_swap_bundles(manifest.destination_bundle, manifest.backup_bundle); !ok) {
      return std::unexpected(ok.error());
    }
  }
  manifest.phase = InstallPhase::RolledBack;
  if (auto ok = persist_install_manifest(file, manifest); !ok) return std::unexpected(ok.error());
  const UpdateStatus status = UpdateStatus::RollbackScheduled{manifest.version};
  if (auto ok = persist_status(updates_dir, status); !ok) return std::unexpected(ok.error());
  return status;
}

}  // namespace

UpdateLock::~UpdateLock() {
  if (fd_ >= 0) ::close(fd_);
}

std::expected<std::optional<UpdateLock>, UpdateError> acquire_update_transaction_lock(
    const fs::path& updates_dir) {
  // Everything done under the lock trusts the transaction files.
  auto dir = make_private_updates_dir(updates_dir, "transactions");
  if (!dir) return std::unexpected(dir.error());
  const fs::path file = *dir / "update.lock";
  // A link planted at the lock's name would have the pid written through
  // it into whatever file it names.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return std::unexpected(os_error("open the update lock", file));
  UpdateLock lock(fd);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return std::optional<UpdateLock>();
    return std::unexpected(os_error("take the update lock", file));
  }
  while (::ftruncate(fd, 0) != 0) {
    if (errno != EINTR) return std::unexpected(os_error("clear the update lock", file));
  }
  const std::string pid = process_id_text();
  if (::pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
    return std::unexpected(os_error("write the update lock", file));
  }
  return std::optional<UpdateLock>(std::move(lock));
}

std::expected<std::vector<std::pair<fs::path, InstallManifest>>, UpdateError>
load_install_manifests(const fs::path& updates_dir) {
  std::vector<std::pair<fs::path, InstallManifest>> found;
  const fs::path dir = transactions_dir(updates_dir);
  if (auto ok = require_private_updates_dir(updates_dir, "transactions"); !ok) {
    return std::unexpected(ok.error());
  }
  if (!dir_exists(dir)) return found;
  std::error_code error;
  fs::directory_iterator it(dir, error);
  if (error) return std::unexpected(UpdateError::io(error, "list transactions", dir));
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) return std::unexpected(UpdateError::io(error, "list transactions", dir));
    const std::string name = it->path().filename().string();
    if (!is_transaction_file_name(name)) continue;
    auto manifest = load_install_manifest(it->path());
    if (!manifest) return std::unexpected(manifest.error());
    found.emplace_back(it->path(), std::move(*manifest));
  }
  if (error) return std::unexpected(UpdateError::io(error, "list transactions", dir));
  return found;
}

namespace {

// The launch check's work while the caller holds the update lock.
std::expected<std::optional<UpdateStatus>, UpdateError> count_launch_locked(
    const fs::path& updates_dir, std::string_view running_version) {
  using Result = std::optional<UpdateStatus>;
  auto manifests = load_install_manifests(updates_dir);
  if (!manifests) return std::unexpected(manifests.error());
  // A rollback that an earlier launch began is finished first, whichever
  // version runs now: the swap may or may not have happened.
  for (auto& [file, manifest] : *manifests) {
    if (manifest.phase != InstallPhase::RollingBack) continue;
    auto status = finish_rollback(updates_dir, file, manifest);
    if (!status) return std::unexpected(status.error());
    return Result(*status);
  }
  std::optional<std::pair<fs::path, InstallManifest>> chosen;
  for (auto& entry : *manifests) {
    if (entry.second.version != running_version || entry.second.phase != InstallPhase::Ready) {
      continue;
    }
    if (!chosen || chosen->first < entry.first) chosen = std::move(entry);
  }
  if (!chosen) return Result();
  auto& [file, manifest] = *chosen;

  const fs::path health = health_dir(updates_dir);
  if (auto ok = require_private_updates_dir(updates_dir, "health"); !ok) {
    return std::unexpected(ok.error());
  }
  if (is_regular(health / (std::string(running_version) + ".json"))) return Result();

  auto version = SemVer::parse(manifest.version);
  if (!version) return std::unexpected(UpdateError::parse(version.error()));
  const BundleExpectation expected{*version, manifest.architecture, manifest.minimum_macos};
  if (auto ok = verify_app_bundle(expected, manifest.destination_bundle); !ok) {
    return std::unexpected(ok.error());
  }
  if (!dir_exists(manifest.backup_bundle)) {
    return std::unexpected(UpdateError::install("completed update has no last-known-good backup"));
  }
  if (auto ok = make_private_updates_dir(updates_dir, "health"); !ok) {
    return std::unexpected(ok.error());
  }

  const fs::path counter = health / (manifest.version + ".attempts.json");
  std::uint32_t count = 1;
  if (is_regular(counter)) {
    auto text = read_file_bytes(counter);
    if (!text) return std::unexpected(text.error());
    auto stored = attempts_from_json(*text);
    if (!stored) return std::unexpected(stored.error());
    if (stored->version == manifest.version) {
      count = stored->attempts == UINT32_MAX ? UINT32_MAX : stored->attempts + 1;
    }
  }
  if (auto ok = write_attempts(counter, {manifest.version, count}); !ok) {
    return std::unexpected(ok.error());
  }
  if (count < kLaunchLimit) return Result();

  manifest.phase = InstallPhase::RollingBack;
  if (auto ok = persist_install_manifest(file, manifest); !ok) return std::unexpected(ok.error());
  auto status = finish_rollback(updates_dir, file, manifest);
  if (!status) return std::unexpected(status.error());
  return Result(*status);
}

}  // namespace

std::expected<std::optional<UpdateStatus>, UpdateError> record_launch_and_maybe_rollback(
    const fs::path& updates_dir, std::string_view running_version) {
  auto lock = acquire_update_transaction_lock(updates_dir);
  if (!lock) return std::unexpected(lock.error());
  if (!*lock) return std::optional<UpdateStatus>();
  auto counted = count_launch_locked(updates_dir, running_version);
  if (!counted) {
    // Saved while the lock is still held, or the status file would go on
    // showing whatever step an earlier pass reached. A failed save changes
    // nothing about the failure itself.
    (void)persist_status(
        updates_dir, UpdateStatus::Failed{UpdateStage::Install, false, counted.error().message()});
  }
  return counted;
}

std::expected<bool, UpdateError> mark_version_healthy(const fs::path& updates_dir,
                                                      std::string_view version) {
  if (!dir_exists(transactions_dir(updates_dir))) return false;
  auto manifests = load_install_manifests(updates_dir);
  if (!manifests) return std::unexpected(manifests.error());
  std::vector<std::string> ids;
  for (const auto& [path, manifest] : *manifests) {
    if (manifest.version == version && manifest.phase == InstallPhase::Ready) {
      ids.push_back(manifest.transaction_id);
    }
  }
  if (ids.empty()) return false;
  std::ranges::sort(ids);
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  if (now.count() < 0) {
    return std::unexpected(
        UpdateError::install("system clock error: second time provided was later than self"));
  }
  auto made = make_private_updates_dir(updates_dir, "health");
  if (!made) return std::unexpected(made.error());
  const fs::path& health = *made;
  ordered doc;
  doc["version"] = std::string(version);
  doc["healthy_at_unix_seconds"] =
      static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count());
  doc["transactions"] = ids;
  const std::string name(version);
  if (auto ok =
          replace_file_durably(health / (name + ".json"),
                               health / ("." + name + ".tmp-" + process_id_text()), to_pretty(doc));
      !ok) {
    return std::unexpected(ok.error());
  }
  const fs::path counter = health / (name + ".attempts.json");
  if (is_regular(counter)) {
    std::error_code error;
    fs::remove(counter, error);
    if (error) return std::unexpected(UpdateError::io(error, "remove the launch counter", counter));
  }
  return true;
}

std::expected<bool, UpdateError> version_is_quarantined(const fs::path& updates_dir,
                                                        std::string_view version) {
  auto manifests = load_install_manifests(updates_dir);
  if (!manifests) return std::unexpected(manifests.error());
  return quarantines_version(*manifests, version);
}

bool quarantines_version(const std::vector<std::pair<fs::path, InstallManifest>>& transactions,
                         std::string_view version) {
  return std::ranges::any_of(transactions, [&](const auto& entry) {
    return entry.second.version == version && (entry.second.phase == InstallPhase::RollingBack ||
                                               entry.second.phase == InstallPhase::RolledBack);
  });
}

}  // namespace morv_update
