// Pseudo-terminal and child start on Linux. The master comes from
// posix_openpt with O_CLOEXEC, and the child is set up by hand (new session,
// controlling terminal, standard descriptors, default signals) rather than by
// forkpty, whose master is inheritable: git and other children start
// concurrently, and a leaked master would keep a killed agent's terminal
// alive. A close-on-exec status pipe brings an exec failure back at once.
#include <fcntl.h>
#include <fmt/format.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <thread>

#include "pty_process.hpp"

namespace morv_pty {
namespace {

struct ChildFailure {
  int stage;  // 1 chdir, 2 exec, 3 terminal set-up
  int error;
};

std::string errno_text(int error) {
  return std::error_code(error, std::generic_category()).message();
}

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Closes every descriptor from `from` to `to` (inclusive). close_range
// where the kernel has it (5.9), else one close per possible number.
void close_descriptors(int from, int to) {
  if (from > to) return;
  if (::syscall(SYS_close_range, static_cast<unsigned>(from), static_cast<unsigned>(to), 0u) == 0) {
    return;
  }
  rlimit limit{};
  rlim_t highest = 65535;  // no limit known: as far as a loop is affordable
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    highest = limit.rlim_cur - 1;
  }
  const int last = highest < static_cast<rlim_t>(to) ? static_cast<int>(highest) : to;
  for (int fd = from; fd <= last; ++fd) ::close(fd);
}

[[noreturn]] void child_fail(int status_fd, int stage) {
  const ChildFailure failure{stage, errno};
  [[maybe_unused]] ssize_t ignored = ::write(status_fd, &failure, sizeof failure);
  ::_exit(127);
}

// Runs in the forked child: only async-signal-safe calls.
[[noreturn]] void run_child(int slave, int status_fd, const char* path, char* const* argv,
                            char* const* envp, const char* cwd) {
  if (::setsid() < 0) child_fail(status_fd, 3);
  if (::ioctl(slave, TIOCSCTTY, 0) < 0) child_fail(status_fd, 3);
  for (int fd = 0; fd <= 2; ++fd) {
    if (::dup2(slave, fd) < 0) child_fail(status_fd, 3);
    if (fd == slave) ::fcntl(fd, F_SETFD, 0);
  }
  if (slave > 2) ::close(slave);
  // Whatever this process inherited or opened without close-on-exec (and
  // what other threads open meanwhile) must not reach the agent. The status
  // pipe stays: it is close-on-exec and reports a failed exec.
  if (status_fd > 2) {
    close_descriptors(3, status_fd - 1);
    close_descriptors(status_fd + 1, INT_MAX);
  } else {
    close_descriptors(3, INT_MAX);
  }

  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &dfl, nullptr);
  }

  if (cwd[0] != '\0' && ::chdir(cwd) < 0) child_fail(status_fd, 1);
  ::execve(path, argv, envp);
  child_fail(status_fd, 2);
}

std::vector<char*> c_strings(const std::vector<std::string>& strings) {
  std::vector<char*> out;
  out.reserve(strings.size() + 1);
  for (const std::string& s : strings) out.push_back(const_cast<char*>(s.c_str()));
  out.push_back(nullptr);
  return out;
}

void send_to_group(pid_t pgid, int sig) {
  if (pgid > 0) ::kill(-pgid, sig);
}

}  // namespace

std::expected<std::unique_ptr<PtyProcess>, std::string> PtyProcess::start(const LaunchPlan& plan,
                                                                          std::uint16_t cols,
                                                                          std::uint16_t rows) {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return std::unexpected(fmt::format("open terminal: {}", errno_text(errno)));
  char slave_name[128];
  if (::grantpt(master) != 0 || ::unlockpt(master) != 0 ||
      ::ptsname_r(master, slave_name, sizeof slave_name) != 0) {
    const int error = errno;
    close_fd(master);
    return std::unexpected(fmt::format("open terminal: {}", errno_text(error)));
  }
  int slave = ::open(slave_name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) {
    const int error = errno;
    close_fd(master);
    return std::unexpected(fmt::format("open terminal: {}", errno_text(error)));
  }
  const winsize size{rows, cols, 0, 0};
  ::ioctl(slave, TIOCSWINSZ, &size);

  int status_pipe[2];
  if (::pipe2(status_pipe, O_CLOEXEC) != 0) {
    const int error = errno;
    close_fd(slave);
    close_fd(master);
    return std::unexpected(fmt::format("status pipe: {}", errno_text(error)));
  }

  std::vector<char*> argv = c_strings(plan.argv);
  std::vector<char*> envp = c_strings(plan.envp);
  const pid_t pid = ::fork();
  if (pid == 0) {
    run_child(slave, status_pipe[1], plan.path.c_str(), argv.data(), envp.data(), plan.cwd.c_str());
  }
  const int fork_error = errno;
  close_fd(slave);
  close_fd(status_pipe[1]);
  if (pid < 0) {
    close_fd(status_pipe[0]);
    close_fd(master);
    return std::unexpected(fmt::format("start process: {}", errno_text(fork_error)));
  }

  ChildFailure failure{};
  std::size_t got = 0;
  while (got < sizeof failure) {
    const ssize_t n =
        ::read(status_pipe[0], reinterpret_cast<char*>(&failure) + got, sizeof failure - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  close_fd(status_pipe[0]);
  if (got > 0) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    close_fd(master);
    switch (failure.stage) {
      case 1:
        return std::unexpected(
            fmt::format("cannot enter {}: {}", plan.cwd, errno_text(failure.error)));
      case 2:
        return std::unexpected(
            fmt::format("cannot run {}: {}", plan.path, errno_text(failure.error)));
      default:
        return std::unexpected(fmt::format("terminal set-up: {}", errno_text(failure.error)));
    }
  }

  const int flags = ::fcntl(master, F_GETFL);
  if (flags >= 0) ::fcntl(master, F_SETFL, flags | O_NONBLOCK);
  // The child's pidfd, close-on-exec by definition; without one (a kernel
  // before 5.3) reaping simply asks every time.
  const auto exit_fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  return std::unique_ptr<PtyProcess>(new PtyProcess(master, pid, exit_fd < 0 ? -1 : exit_fd));
}

PtyProcess::~PtyProcess() {
  if (!reaped_) terminate(std::chrono::milliseconds(0));
  if (exit_fd_ >= 0) close_fd(exit_fd_);
  close_fd(master_);
}

std::expected<std::optional<int>, std::error_code> PtyProcess::try_wait() {
  if (reaped_) return exit_code_;
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid_, &status, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r < 0) return std::unexpected(std::error_code(errno, std::generic_category()));
  if (r == 0) return std::optional<int>{};
  reaped_ = true;
  exit_code_ = exit_code_from_status(status);
  return exit_code_;
}

void PtyProcess::terminate(std::chrono::milliseconds grace) {
  using Clock = std::chrono::steady_clock;
  const pid_t session = pid_;  // the child leads its own session

  // Once the session is seen empty it is never scanned again: its number may
  // then be reused by an unrelated session.
  bool ended = false;
  auto signal_session = [&](int sig) {
    if (!reaped_) send_to_group(pid_, sig);
    if (ended) return;
    const std::vector<pid_t> groups = session_process_groups(session);
    ended = groups.empty();
    for (pid_t group : groups) send_to_group(group, sig);
  };
  auto settled = [&] {
    if (!reaped_) (void)try_wait();
    if (!ended) ended = session_process_groups(session).empty();
    return reaped_ && ended;
  };
  auto wait_until = [&](Clock::time_point deadline) {
    while (!settled()) {
      if (Clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  };

  if (grace.count() > 0) {
    signal_session(SIGHUP);
    signal_session(SIGCONT);
    if (wait_until(Clock::now() + grace)) return;
  }
  signal_session(SIGKILL);
  if (!reaped_) {
    int status = 0;
    pid_t r;
    do {
      r = ::waitpid(pid_, &status, 0);
    } while (r < 0 && errno == EINTR);
    reaped_ = true;
    if (r == pid_) exit_code_ = exit_code_from_status(status);
  }
  // Members may have forked while the first SIGKILL went out.
  const auto deadline = Clock::now() + std::chrono::seconds(2);
  while (!settled() && Clock::now() < deadline) {
    signal_session(SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::expected<void, std::string> PtyProcess::set_size(std::uint16_t cols, std::uint16_t rows) {
  const winsize size{rows, cols, 0, 0};
  if (::ioctl(master_, TIOCSWINSZ, &size) != 0) return std::unexpected(errno_text(errno));
  return {};
}

}  // namespace morv_pty
