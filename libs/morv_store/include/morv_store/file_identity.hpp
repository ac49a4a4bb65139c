// Which file a path named at one moment: device, inode, size and
// modification time. Every save renames a new file into place, so any
// save, by any process, changes the identity of what the state file's path
// names; `Store` compares identities to tell whether it must re-read.
#pragma once

#include <sys/types.h>
#include <time.h>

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
};

}  // namespace morv_store
