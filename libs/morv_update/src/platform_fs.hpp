// The two file-system calls whose form differs between Linux and macOS.
#pragma once

namespace morv_update::platform {

// Exchanges two existing entries atomically (paths relative to the current
// directory); 0 or an errno value.
int exchange_entries(const char* first, const char* second);

// Flushes an open file or directory to stable storage, retrying while
// interrupted; 0 or an errno value.
int full_sync(int fd);

}  // namespace morv_update::platform
