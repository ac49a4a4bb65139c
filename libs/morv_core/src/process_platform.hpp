// The few process calls that differ between Linux and macOS.
#pragma once

#include <sys/types.h>

#include <string_view>

namespace morv_core::detail {

// A pipe whose two ends are close-on-exec from the start; 0 or an errno.
int open_cloexec_pipe(int fds[2]);

// Closes every descriptor above 2 but `keep`. Runs in a forked child: only
// async-signal-safe calls.
void close_descriptors_above_stdio(int keep);

// write(2) that fails with EPIPE instead of raising SIGPIPE when the
// pipe's reader has gone.
ssize_t write_without_sigpipe(int fd, std::string_view bytes);

// "KILL" for SIGKILL; null for a number the platform does not name.
const char* signal_abbreviation(int signal);

}  // namespace morv_core::detail
