// Which file a path named at one moment: device, inode, size and
// modification time, and the `stat` calls they come from. Every save
// renames a new file into place, so a save by any process changes what the
// path names; but the file system may hand the freed inode to the next
// save and round modification times to its clock's tick, so two versions
// of one size can look alike. An identity that differs proves a change;
// one that matches proves nothing unless the file was modified well before
// it was last looked at (`settled_before`).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <chrono>
#include <filesystem>

namespace morv_store {

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};

  bool operator==(const FileIdentity& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
  }

  static FileIdentity of(const struct stat& status) {
    return FileIdentity{status.st_dev, status.st_ino, status.st_size, status.st_mtim};
  }

  // Whether every later replacement of the file must show another
  // modification time, because this one lies at least the file system's
  // timestamp tick before `looked_at`, the wall-clock time just before the
  // file was read or examined. A file system that records whole seconds
  // only (a zero nanosecond part) may count in steps of two; the others
  // stamp with a clock that ticks every few milliseconds.
  bool settled_before(std::chrono::system_clock::time_point looked_at) const {
    using namespace std::chrono;
    const auto tick = modified.tv_nsec == 0 ? milliseconds(3000) : milliseconds(100);
    const auto stamp = system_clock::time_point(duration_cast<system_clock::duration>(
        seconds(modified.tv_sec) + nanoseconds(modified.tv_nsec)));
    return stamp + tick < looked_at;
  }
};

// The `stat` calls through which the store learns a file's identity and
// type. Tests substitute one that reports what a coarse file system would.
// Each returns 0 or an errno value.
class FileStatusReader {
 public:
  virtual ~FileStatusReader() = default;
  virtual int stat_path(const std::filesystem::path& path, struct stat& status) = 0;
  virtual int stat_descriptor(int fd, struct stat& status) = 0;
};

FileStatusReader& real_file_status();

}  // namespace morv_store
