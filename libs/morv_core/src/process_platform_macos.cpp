// macOS: no pipe2 or close_range; signal names from sys_signame.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

#include "process_platform.hpp"

namespace morv_core::detail {

int open_cloexec_pipe(int fds[2]) {
  if (::pipe(fds) != 0) return errno;
  for (int k = 0; k < 2; ++k) {
    if (::fcntl(fds[k], F_SETFD, FD_CLOEXEC) != 0) {
      const int error = errno;
      ::close(fds[0]);
      ::close(fds[1]);
      return error;
    }
  }
  return 0;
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
