// Linux: renameat2 with RENAME_EXCHANGE; libcurl by its soname.
#include <fcntl.h>
#include <stdio.h>

#include <cerrno>

#include "platform_fs.hpp"

namespace morv_update::platform {

int exchange_entries(const char* first, const char* second) {
  return ::renameat2(AT_FDCWD, first, AT_FDCWD, second, RENAME_EXCHANGE) == 0 ? 0 : errno;
}

const char* curl_library_file() { return "libcurl.so.4"; }

}  // namespace morv_update::platform
