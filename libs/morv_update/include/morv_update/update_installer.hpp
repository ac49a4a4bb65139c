// Turning a verified disk image into an install transaction and having the
// install program carry it out. Blocking; runs on the update thread while
// it holds the update lock, and the install program runs as a child while
// this thread waits, so the transaction file is never shared.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>

#include "morv_update/update_error.hpp"
#include "morv_update/update_info.hpp"

namespace morv_update {

class UpdateInstaller {
 public:
  virtual ~UpdateInstaller() = default;
  virtual std::expected<void, UpdateError> install(
      const UpdateInfo& release, const std::filesystem::path& disk_image,
      const std::filesystem::path& updates_dir) const = 0;
};

// Copies the application out of the image into prepared/{id}/Morv.app,
// checks it again, records the transaction in phase prepared and runs the
// installed application's install program on it. Succeeds only when the
// transaction reached phase ready.
class MacOsUpdateInstaller final : public UpdateInstaller {
 public:
  // `executable` stands for the running executable (tests); none: this
  // process's own.
  explicit MacOsUpdateInstaller(std::optional<std::filesystem::path> executable = std::nullopt)
      : executable_(std::move(executable)) {}
  std::expected<void, UpdateError> install(const UpdateInfo& release,
                                           const std::filesystem::path& disk_image,
                                           const std::filesystem::path& updates_dir) const override;

 private:
  std::optional<std::filesystem::path> executable_;
};

// The nearest enclosing "*.app" of `executable` (itself included), which
// must be exactly "Morv.app": else `Install` "Morv is not running from
// Morv.app; refusing to replace an unknown target".
std::expected<std::filesystem::path, UpdateError> running_bundle(
    const std::filesystem::path& executable);

// Copies the one Morv.app of a mounted image to `prepared_bundle`.
std::expected<void, UpdateError> extract_install_bundle(
    const std::filesystem::path& mount_point, const std::filesystem::path& prepared_bundle);

// Refuses an updates directory others could have written the record into,
// validates the record, copies the installed application's install program
// to helpers/{version}/ (following no link), checks the copy's signature
// and its team as the application's are checked, runs that same file on
// the record and requires phase ready afterwards.
std::expected<void, UpdateError> invoke_install_helper(
    const std::filesystem::path& transaction_file, const std::filesystem::path& updates_dir);

}  // namespace morv_update
