// The updater's durable file steps: directories created on first use and
// whole-file replacement through a named temporary sibling, both reporting
// `UpdateError::Io`.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "morv_core/durable_write.hpp"
#include "morv_update/update_error.hpp"

namespace morv_update {

// Creates `dir` and its missing parents (mode 0755 before the umask, so
// never writable by group or others); an existing directory is fine.
std::expected<void, UpdateError> make_directories(const std::filesystem::path& dir);

// Writes `bytes` to `temp` (created, or replacing a stale file of that name
// left by a crashed writer), flushes it, renames it over `target` and
// flushes the directory. On failure the temporary is removed and `target`
// is as it was, unless only the final directory flush failed.
std::expected<void, UpdateError> replace_file_durably(
    const std::filesystem::path& target, const std::filesystem::path& temp, std::string_view bytes,
    morv_core::DurableFileOps& ops = morv_core::real_file_ops());

// The whole content of a file; failures are `Io`.
std::expected<std::string, UpdateError> read_file_bytes(const std::filesystem::path& path);

// The decimal process id, as temporary names carry it.
std::string process_id_text();

}  // namespace morv_update
