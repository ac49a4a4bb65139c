// The few process calls that differ between Linux and macOS.
#pragma once

#include <sys/types.h>

#include <string_view>

namespace morv_core::detail {

// Starts a child process that runs `child(plan)`, which must end in exec or
// _exit and make only async-signal-safe calls that change no memory of
// ours but errno and the stack below its own frame: on Linux the child
// borrows this process's memory until then (vfork), which keeps the start
// cheap in a process with many threads or a large address space. Call it
// with every signal blocked, so no handler of ours runs in the child. The
// child's pid, or -1 with errno.
pid_t start_child(void (*child)(const void* plan), const void* plan);

// Closes every descriptor above 2 but `keep`. Runs in a started child: only
// async-signal-safe calls.
void close_descriptors_above_stdio(int keep);

// write(2) that fails with EPIPE instead of raising SIGPIPE when the
// pipe's reader has gone.
ssize_t write_without_sigpipe(int fd, std::string_view bytes);

// "KILL" for SIGKILL; null for a number the platform does not name.
const char* signal_abbreviation(int signal);

}  // namespace morv_core::detail
