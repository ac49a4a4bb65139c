// Whether the updates directory may be trusted. Its transaction files name
// the program that recovery runs and the bundles it swaps, its helper copy
// is run, its images are mounted and its launch counters decide rollbacks,
// so anyone who can write there could have this user run their code. The
// updates directory and each directory of it that the updater reads,
// writes or runs from are trusted only when each is a real directory (not
// a link) owned by this user and writable by no one else; every step
// checks the whole chain from the updates directory down before it uses a
// directory.
#pragma once

#include <expected>
#include <filesystem>

#include "morv_update/update_error.hpp"

namespace morv_update {

// Nothing when the updates directory and every directory from it down to
// `updates_dir / inside` are private, as far as they exist (what does not
// exist yet holds nothing to distrust); otherwise `Install` "untrusted
// updates directory {}: {}" (the offending directory, then "not a
// directory", "owned by another user" or "writable by group or others"),
// also logged. An empty `inside` checks the updates directory alone.
std::expected<void, UpdateError> require_private_updates_dir(
    const std::filesystem::path& updates_dir, const std::filesystem::path& inside);

// The same, creating what is missing on the way down (mode 0700), each
// directory only inside one already found private. Gives the directory.
std::expected<std::filesystem::path, UpdateError> make_private_updates_dir(
    const std::filesystem::path& updates_dir, const std::filesystem::path& inside);

}  // namespace morv_update
