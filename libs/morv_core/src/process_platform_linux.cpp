// Linux: vfork, pipe2, close_range, sigtimedwait and sigabbrev_np.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "morv_core/pipe.hpp"
#include "process_platform.hpp"

namespace morv_core::detail {
namespace {

void close_each(unsigned first, unsigned last) {
  if (first > last) return;
  if (::close_range(first, last, 0) == 0) return;
  // Kernels before 5.9 lack close_range: close one by one up to the limit.
  rlimit limit{};
  unsigned top = 1024;
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      limit.rlim_cur < UINT_MAX) {
    top = static_cast<unsigned>(limit.rlim_cur);
  }
  if (last >= top) last = top - 1;
  for (unsigned fd = first; fd <= last; ++fd) ::close(static_cast<int>(fd));
}

}  // namespace

pid_t start_child(void (*child)(const void* plan), const void* plan) {
  const pid_t pid = ::vfork();
  if (pid == 0) {
    child(plan);
    ::_exit(127);  // never returns into the parent's frames
  }
  return pid;
}

void close_descriptors_above_stdio(int keep) {
  if (keep > 2) {
    close_each(3, static_cast<unsigned>(keep) - 1);
    close_each(static_cast<unsigned>(keep) + 1, UINT_MAX);
  } else {
    close_each(3, UINT_MAX);
  }
}

// SIGPIPE is blocked on this thread around the write, and one it
// raised is taken off the thread's pending set before the mask goes back.
ssize_t write_without_sigpipe(int fd, std::string_view bytes) {
  sigset_t pipe_only, old;
  ::sigemptyset(&pipe_only);
  ::sigaddset(&pipe_only, SIGPIPE);
  sigset_t pending;
  ::sigemptyset(&pending);
  ::sigpending(&pending);
  const bool was_pending = ::sigismember(&pending, SIGPIPE) == 1;
  ::pthread_sigmask(SIG_BLOCK, &pipe_only, &old);
  const ssize_t n = ::write(fd, bytes.data(), bytes.size());
  const int error = errno;
  if (n < 0 && error == EPIPE && !was_pending) {
    const timespec zero{0, 0};
    while (::sigtimedwait(&pipe_only, nullptr, &zero) < 0 && errno == EINTR) {
    }
  }
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = error;
  return n;
}

const char* signal_abbreviation(int signal) { return ::sigabbrev_np(signal); }

}  // namespace morv_core::detail

namespace morv_core {

int open_pipe(int fds[2], bool nonblocking) {
  return ::pipe2(fds, O_CLOEXEC | (nonblocking ? O_NONBLOCK : 0)) == 0 ? 0 : errno;
}

}  // namespace morv_core
