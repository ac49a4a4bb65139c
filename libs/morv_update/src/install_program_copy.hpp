// The private copy of the installed application's install program that an
// install transaction runs. It is made without following a link at either
// end, and held open, so the file that runs can be told to be the one that
// was copied and checked.
#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <utility>

#include "morv_update/update_error.hpp"

namespace morv_update {

class InstallProgramCopy {
 public:
  InstallProgramCopy(std::filesystem::path path, int fd, dev_t device, ino_t inode)
      : path_(std::move(path)), fd_(fd), device_(device), inode_(inode) {}
  InstallProgramCopy(InstallProgramCopy&& other) noexcept
      : path_(std::move(other.path_)),
        fd_(std::exchange(other.fd_, -1)),
        device_(other.device_),
        inode_(other.inode_) {}
  InstallProgramCopy& operator=(InstallProgramCopy&&) = delete;
  ~InstallProgramCopy();

  const std::filesystem::path& path() const { return path_; }

  // Fails (`Install` "update helper changed after its check") when the
  // path no longer names the copied file.
  std::expected<void, UpdateError> still_at_its_path() const;

 private:
  std::filesystem::path path_;
  int fd_;  // read-only; keeps the inode from being reused
  dev_t device_;
  ino_t inode_;
};

// Copies `source` to "morv-update-helper" in `dir` (created when missing),
// replacing an older copy, with the source's permission bits. A source
// that is not a regular file (a link included) is `Install` "update helper
// is missing from {}".
std::expected<InstallProgramCopy, UpdateError> copy_install_program(
    const std::filesystem::path& source, const std::filesystem::path& dir);

}  // namespace morv_update
