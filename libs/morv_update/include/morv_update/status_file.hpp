// The status file `transactions/current.json`: the last `UpdateStatus` that
// any process's update pass saved, kept across launches. Only the holder of
// the update lock saves it; any process may read it. Readers see the old or
// the new whole file, never a mixture.
//
// Layout: pretty JSON with a two-space indent, "state" first and then the
// variant's fields in declaration order, no final newline, e.g.
//   {
//     "state": "downloading",
//     "version": "0.3.0",
//     "downloaded": 1024,
//     "total": null
//   }
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "morv_core/durable_write.hpp"
#include "morv_update/update_error.hpp"
#include "morv_update/update_status.hpp"

namespace morv_update {

// The file's text. Fails only for a `Staged` path that is not UTF-8
// (`Parse` "path contains invalid UTF-8 characters").
std::expected<std::string, UpdateError> status_to_json(const UpdateStatus& status);

// Parses the file's text. Faults are `Parse` errors ending in
// " at line {} column {}". Keys a variant does not define are ignored; a
// missing or null `total` means no total.
std::expected<UpdateStatus, UpdateError> status_from_json(std::string_view text);

// Saves the status durably (creates "transactions" when missing; the
// temporary is "transactions/.current.json.tmp-{pid}"). On failure the old
// file is untouched and no temporary remains. `ops` is a test seam.
std::expected<void, UpdateError> persist_status(
    const std::filesystem::path& updates_dir, const UpdateStatus& status,
    morv_core::DurableFileOps& ops = morv_core::real_file_ops());

// None when the file's metadata cannot be read (missing file or
// directory, no permission); an unreadable file is `Io`, a malformed one
// `Parse`.
std::expected<std::optional<UpdateStatus>, UpdateError> load_persisted_status(
    const std::filesystem::path& updates_dir);

}  // namespace morv_update
