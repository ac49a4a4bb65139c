// macOS: renameatx_np with RENAME_SWAP; the system libcurl.
#include <fcntl.h>
#include <stdio.h>

#include <cerrno>

#include "platform_fs.hpp"

namespace morv_update::platform {

int exchange_entries(const char* first, const char* second) {
  return ::renameatx_np(AT_FDCWD, first, AT_FDCWD, second, RENAME_SWAP) == 0 ? 0 : errno;
}

const char* curl_library_file() { return "/usr/lib/libcurl.4.dylib"; }

}  // namespace morv_update::platform
