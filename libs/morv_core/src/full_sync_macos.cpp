// macOS: fsync only reaches the drive's cache; F_FULLFSYNC flushes it too.
#include <fcntl.h>

#include <cerrno>

#include "morv_core/full_sync.hpp"

namespace morv_core {

int full_sync(int fd) {
  while (::fcntl(fd, F_FULLFSYNC) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace morv_core
