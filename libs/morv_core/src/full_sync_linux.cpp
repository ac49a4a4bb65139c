// Linux: fsync reaches the device.
#include <unistd.h>

#include <cerrno>

#include "morv_core/full_sync.hpp"

namespace morv_core {

int full_sync(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace morv_core
