// The updates directory, where every updater file lives: "updates" in the
// application's data directory ($XDG_DATA_HOME/morv when that is set and
// absolute, else ~/.local/share/morv; on macOS
// ~/Library/Application Support/morv). Nothing here touches the disk.
//
// Layout, relative to the updates directory:
//   downloads/{version}.dmg.part           image while it downloads
//   authenticated/{version}/Morv.dmg       downloaded image that matched the signed feed
//   verified/{version}/Morv.dmg            image that passed bundle verification
//   mounts/{version}-{pid}, mounts/install-{id}   mount points while verifying or installing
//   prepared/{id}/Morv.app                 application copied out of the image
//   helpers/{version}/morv-update-helper   verified copy of the install program
//   transactions/current.json              last reported status
//   transactions/install-{id}.json         install transactions
//   transactions/update.lock               cross-process update lock
//   health/{version}.json, health/{version}.attempts.json   launch health
#pragma once

#include <expected>
#include <filesystem>

#include "morv_update/update_error.hpp"

namespace morv_update {

// The user's updates directory. Creates nothing. Without a home directory
// (neither HOME nor the account database names one) an `Io` error
// "Application Support directory not found".
std::expected<std::filesystem::path, UpdateError> default_updates_dir();

std::filesystem::path transactions_dir(const std::filesystem::path& updates_dir);

// transactions/current.json
std::filesystem::path status_file_path(const std::filesystem::path& updates_dir);

}  // namespace morv_update
