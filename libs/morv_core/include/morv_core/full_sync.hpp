// Flushing an open file or directory to stable storage, the platform's
// strongest way (F_FULLFSYNC on macOS, fsync on Linux); 0 or an errno
// value, EINTR retried.
#pragma once

namespace morv_core {

int full_sync(int fd);

}  // namespace morv_core
