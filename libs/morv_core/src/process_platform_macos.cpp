// macOS: fork, no pipe2 or close_range; signal names from sys_signame.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

#include "morv_core/pipe.hpp"
#include "process_platform.hpp"

namespace morv_core {

// Another thread's fork between pipe and fcntl could still inherit the ends;
// macOS has no atomic form, and every start here closes what it does not own.
int open_pipe(int fds[2], bool nonblocking) {
  if (::pipe(fds) != 0) return errno;
  for (int k = 0; k < 2; ++k) {
    if (::fcntl(fds[k], F_SETFD, FD_CLOEXEC) != 0 ||
        (nonblocking && ::fcntl(fds[k], F_SETFL, O_NONBLOCK) != 0)) {
      const int error = errno;
      ::close(fds[0]);
      ::close(fds[1]);
      return error;
    }
  }
  return 0;
}

}  // namespace morv_core

namespace morv_core::detail {

// A forked child has memory of its own.
pid_t start_child(void (*child)(const void* plan), const void* plan) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    child(plan);
    ::_exit(127);  // never returns into the parent's frames
  }
  return pid;
}

void close_descriptors_above_stdio(int keep) {
  const int top = ::getdtablesize();
  for (int fd = 3; fd < top; ++fd) {
    if (fd != keep) ::close(fd);
  }
}

ssize_t write_without_sigpipe(int fd, std::string_view bytes) {
  ::fcntl(fd, F_SETNOSIGPIPE, 1);
  return ::write(fd, bytes.data(), bytes.size());
}

const char* signal_abbreviation(int signal) {
  static thread_local char name[16];
  if (signal <= 0 || signal >= NSIG) return nullptr;
  const char* lower = sys_signame[signal];
  std::size_t k = 0;
  for (; lower[k] != '\0' && k + 1 < sizeof name; ++k) {
    name[k] = static_cast<char>(std::toupper(static_cast<unsigned char>(lower[k])));
  }
  name[k] = '\0';
  return name;
}

}  // namespace morv_core::detail
