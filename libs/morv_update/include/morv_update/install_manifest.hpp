// The install transaction: one file "transactions/install-{id}.json" that
// names the prepared new application, the installed one it replaces, the
// two sibling directories used during the exchange, and the phase reached.
// The desktop program writes it in phase prepared, the install program
// advances it, the launch check may end it rolled back; files are never
// deleted and stay as history. Writers are serialised by the update lock,
// so no two processes write one file at once; readers see the old or the
// new whole record.
//
// Layout: pretty JSON, two-space indent, the keys in the order of the
// fields below, `minimum_macos` null when absent, no final newline.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "morv_core/durable_write.hpp"
#include "morv_update/update_error.hpp"

namespace morv_update {

// Only ever moves forward: prepared -> swapped -> ready or rolled_back;
// ready -> rolling_back -> rolled_back by the launch check. Rolling back
// is recorded before the old application is swapped back in, so a launch
// after a crash in between finishes the rollback instead of forgetting it.
enum class InstallPhase : std::uint8_t {
  Prepared = 0,
  Swapped = 1,
  Ready = 2,
  RollingBack = 3,
  RolledBack = 4
};

// "prepared", "swapped", "ready", "rolling_back", "rolled_back".
std::string_view phase_json_name(InstallPhase phase);
// "Prepared", "Swapped", "Ready", "RollingBack", "RolledBack" (as messages
// show it).
std::string_view phase_display_name(InstallPhase phase);

struct InstallManifest {
  std::uint32_t schema_version = 1;
  std::string transaction_id;  // 32 lower-case hex digits
  std::string version;         // the update's version text
  std::string architecture;    // e.g. "macos-aarch64"
  std::optional<std::string> minimum_macos;
  std::string channel;
  std::filesystem::path source_bundle;       // prepared/{id}/Morv.app
  std::filesystem::path destination_bundle;  // the installed Morv.app
  std::filesystem::path staging_bundle;      // .Morv.app.update-{id}-{random} beside it
  std::filesystem::path backup_bundle;       // .Morv.app.backup-{id}-{random} beside it
  InstallPhase phase = InstallPhase::Prepared;

  bool operator==(const InstallManifest&) const = default;
};

// "install-{id}.json".
std::string install_manifest_file_name(std::string_view transaction_id);

// The file's text; a path that is not UTF-8 is `Parse` "path contains
// invalid UTF-8 characters".
std::expected<std::string, UpdateError> install_manifest_to_json(const InstallManifest& manifest);

// Parses the file's text. Keys in any order, unknown keys skipped, a key
// given twice "duplicate field `{}`", a required one missing "missing field
// `{}`"; every fault a `Parse` error ending " at line {} column {}". The
// schema version is not checked here.
std::expected<InstallManifest, UpdateError> install_manifest_from_json(std::string_view text);

// Durably replaces the file at `path` through ".install-{id}.tmp-{pid}" in
// the same directory, creating the directory when missing. On failure the
// temporary is removed and the old file stays, unless only the final
// directory flush failed (the new file is then in place, yet `Io` is
// returned). `ops` is a test seam.
std::expected<void, UpdateError> persist_install_manifest(
    const std::filesystem::path& path, const InstallManifest& manifest,
    morv_core::DurableFileOps& ops = morv_core::real_file_ops());

// Reads one transaction file: `Io` when it cannot be read, else as
// `install_manifest_from_json`.
std::expected<InstallManifest, UpdateError> load_install_manifest(
    const std::filesystem::path& path);

// Exchanges two existing directory entries on one volume in one step, then
// flushes their parent directories so the exchange survives a crash.
// Callers pass the installed application first, then the sibling.
// Errors (`Install`): "destination path contains a NUL byte", "staging
// path contains a NUL byte", "atomic application swap failed: {}" (nothing
// moved). A failed flush after the exchange is `Io`: the entries have been
// exchanged.
std::expected<void, UpdateError> atomic_swap_bundles(const std::filesystem::path& first,
                                                     const std::filesystem::path& second);

// Flushes the directory holding `path` to stable storage (retrying
// interrupted flushes). The root and the empty path have no parent and
// succeed at once.
std::expected<void, std::error_code> sync_parent(const std::filesystem::path& path);

}  // namespace morv_update
