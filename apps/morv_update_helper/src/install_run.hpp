// One install transaction carried to its end: copy the prepared bundle
// beside the installed one, check the copy, exchange the two, check the
// result, keep the old application as the backup or put it back. Every
// stage is recorded in the transaction file, and a run may be repeated on
// the same file after an interruption at any point: it tells from the
// directories where the last run stopped. No directory that may hold the
// only copy of a working application is ever removed or overwritten.
#pragma once

#include <expected>
#include <filesystem>

#include "morv_update/update_error.hpp"

namespace morv_update_helper {

std::expected<void, morv_update::UpdateError> execute_install_manifest(
    const std::filesystem::path& manifest_path);

}  // namespace morv_update_helper
