// macOS: renameatx_np with RENAME_SWAP.
#include <fcntl.h>
#include <stdio.h>

#include <cerrno>

#include "platform_fs.hpp"

namespace morv_update::platform {

int exchange_entries(const char* first, const char* second) {
  return ::renameatx_np(AT_FDCWD, first, AT_FDCWD, second, RENAME_SWAP) == 0 ? 0 : errno;
}

}  // namespace morv_update::platform
