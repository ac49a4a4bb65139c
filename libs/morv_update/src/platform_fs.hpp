// What differs between Linux and macOS: a file-system call and the name
// the system's libcurl is loaded by.
#pragma once

namespace morv_update::platform {

// Exchanges two existing entries atomically (paths relative to the current
// directory); 0 or an errno value.
int exchange_entries(const char* first, const char* second);

// The file `dlopen` finds the system's libcurl by.
const char* curl_library_file();

}  // namespace morv_update::platform
