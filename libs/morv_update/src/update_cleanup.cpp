// What the updates directory and the install directory no longer need.
#include "morv_update/update_cleanup.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <string>
#include <system_error>

#include "morv_update/command_runners.hpp"
#include "morv_update/install_manifest.hpp"
#include "morv_update/install_siblings.hpp"
#include "morv_update/launch_health.hpp"
#include "morv_update/macos_tools.hpp"
#include "morv_update/updates_dir_trust.hpp"

namespace morv_update {
namespace {

namespace fs = std::filesystem;

bool is_open(InstallPhase phase) {
  return phase == InstallPhase::Prepared || phase == InstallPhase::Swapped ||
         phase == InstallPhase::RollingBack;
}

void remove_tree(const fs::path& path, std::string_view what) {
  std::error_code error;
  fs::remove_all(path, error);
  if (error) (void)UpdateError::io(error, what, path);  // logged
}

// The entries of `dir` in the updates directory, once it is found
// private; none when it is missing or cannot be trusted.
std::vector<fs::path> entries_of(const fs::path& updates_dir, const fs::path& dir) {
  std::vector<fs::path> found;
  if (!require_private_updates_dir(updates_dir, dir)) return found;
  std::error_code error;
  for (fs::directory_iterator it(updates_dir / dir, error), end; !error && it != end;
       it.increment(error)) {
    found.push_back(it->path());
  }
  return found;
}

bool is_real_directory(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool is_empty_directory(const fs::path& path) {
  std::error_code error;
  return is_real_directory(path) && fs::is_empty(path, error) && !error;
}

// A mount point left by a pass that stopped while an image was attached
// there: detached when it holds anything, then removed only when empty,
// so nothing on a still-attached image is ever deleted.
void remove_stale_mount(const fs::path& mount_point) {
  if (!is_real_directory(mount_point)) return;
  if (!is_empty_directory(mount_point)) {
    (void)checked_command({tool_path(Tool::Hdiutil), {"detach", mount_point.string()}},
                          "unmount stale update disk image");
  }
  if (::rmdir(mount_point.c_str()) != 0) {
    (void)UpdateError::io(std::error_code(errno, std::generic_category()),
                          "remove the stale mount point", mount_point);
  }
}

// A directory beside Morv.app that the transaction's install made, once it
// is checked to be this user's own; never anything else a record names.
void remove_sibling(const fs::path& path, const std::string& id) {
  const std::string name = path.filename().string();
  if (!name.starts_with(".Morv.app.update-" + id) && !name.starts_with(".Morv.app.backup-" + id)) {
    return;
  }
  auto entry = inspect_install_entry(path);
  if (!entry || entry->state != InstallEntry::State::Own) return;
  remove_tree(path, "remove the finished install's copy");
}

}  // namespace

void remove_unneeded_update_files(const fs::path& updates_dir) {
  auto transactions = load_install_manifests(updates_dir);
  if (!transactions) return;  // nothing can be judged safe to remove
  std::set<std::string> open_ids;
  std::set<std::string> finished_versions;
  for (const auto& [file, manifest] : *transactions) {
    if (is_open(manifest.phase)) {
      open_ids.insert(manifest.transaction_id);
    } else {
      finished_versions.insert(manifest.version);
    }
  }

  for (const fs::path& mount_point : entries_of(updates_dir, "mounts")) {
    remove_stale_mount(mount_point);
  }
  for (const fs::path& prepared : entries_of(updates_dir, "prepared")) {
    if (!open_ids.contains(prepared.filename().string())) {
      remove_tree(prepared, "remove the prepared copy");
    }
  }
  for (const fs::path& helper : entries_of(updates_dir, "helpers")) {
    remove_tree(helper, "remove the update helper copy");
  }
  for (const fs::path& image : entries_of(updates_dir, "verified")) {
    remove_tree(image, "remove the verified image");
  }
  for (const fs::path& image : entries_of(updates_dir, "authenticated")) {
    if (finished_versions.contains(image.filename().string()) || is_empty_directory(image)) {
      remove_tree(image, "remove the authenticated image");
    }
  }

  const bool health_trusted = bool(require_private_updates_dir(updates_dir, "health"));
  for (const auto& [file, manifest] : *transactions) {
    const bool rolled_back = manifest.phase == InstallPhase::RolledBack;
    struct stat marker {};
    const bool confirmed =
        manifest.phase == InstallPhase::Ready && health_trusted &&
        ::stat((updates_dir / "health" / (manifest.version + ".json")).c_str(), &marker) == 0 &&
        S_ISREG(marker.st_mode);
    if (!rolled_back && !confirmed) continue;
    remove_sibling(manifest.backup_bundle, manifest.transaction_id);
    remove_sibling(manifest.staging_bundle, manifest.transaction_id);
  }
}

}  // namespace morv_update
