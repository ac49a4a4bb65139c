// macOS: renameatx_np with RENAME_SWAP, and F_FULLFSYNC as the full flush.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "platform_fs.hpp"

namespace morv_update::platform {

int exchange_entries(const char* first, const char* second) {
  return ::renameatx_np(AT_FDCWD, first, AT_FDCWD, second, RENAME_SWAP) == 0 ? 0 : errno;
}

int full_sync(int fd) {
  for (;;) {
    if (::fcntl(fd, F_FULLFSYNC) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

}  // namespace morv_update::platform
