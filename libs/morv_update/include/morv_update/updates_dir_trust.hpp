// Whether the updates directory may be trusted. Its transaction files name
// the program that recovery runs and the bundles it swaps, so anyone who
// can write there could have this user run their code. The directory and
// its "transactions" are trusted only when each is a real directory (not
// a link) owned by this user and writable by no one else.
#pragma once

#include <expected>
#include <filesystem>

#include "morv_update/update_error.hpp"

namespace morv_update {

// Nothing when both directories are private; otherwise `Install`
// "untrusted updates directory {}: {}" (the offending directory, then
// "not a directory", "owned by another user" or "writable by group or
// others"), also logged.
std::expected<void, UpdateError> require_private_updates_dir(
    const std::filesystem::path& updates_dir);

}  // namespace morv_update
