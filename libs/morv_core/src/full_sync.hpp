// Flushing a file or directory to stable storage, the platform's strongest
// way; 0 or an errno value, EINTR retried.
#pragma once

namespace morv_core::detail {

int full_sync(int fd);

}  // namespace morv_core::detail
