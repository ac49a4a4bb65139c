// Removing what updates leave behind once no recovery and no rollback can
// need it, so an update does not cost the size of the application on disk
// for good. Kept: what an open transaction (prepared, swapped, rolling
// back) may still use, a partial download (the next one starts it again),
// an authenticated image of a version not installed (the next pass reuses
// it), and the backup of an installed version until that version is
// confirmed healthy. Removed: prepared copies no open transaction names,
// copies of the install program (each run makes its own), verified images
// (only the pass that verified one installs it), the images of installed
// or rolled-back versions, mount points an interrupted pass left (detached
// first when something is still attached), and the backup and staging
// directories of a rolled-back transaction or of a confirmed version.
//
// Runs under the update lock, so no other pass mounts, copies or installs
// meanwhile. Best effort: what cannot be removed is logged and left for
// the next pass; it never fails an update.
#pragma once

#include <filesystem>

namespace morv_update {

void remove_unneeded_update_files(const std::filesystem::path& updates_dir);

}  // namespace morv_update
