// A pipe whose ends are close-on-exec from the moment they exist, so no
// child started meanwhile by another thread inherits them.
#pragma once

namespace morv_core {

// 0 or an errno value; `nonblocking` sets O_NONBLOCK on both ends.
int open_pipe(int fds[2], bool nonblocking = false);

}  // namespace morv_core
