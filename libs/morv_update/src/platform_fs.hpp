// The file-system call whose form differs between Linux and macOS.
#pragma once

namespace morv_update::platform {

// Exchanges two existing entries atomically (paths relative to the current
// directory); 0 or an errno value.
int exchange_entries(const char* first, const char* second);

}  // namespace morv_update::platform
