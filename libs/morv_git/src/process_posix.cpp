// fork/exec launcher. Everything the child needs (argv, candidate program
// paths) is built before fork, so the child only makes async-signal-safe
// calls. Every descriptor we open is close-on-exec; the child's standard
// descriptors are the only ones it keeps. A status pipe tells the parent
// which step failed in the child, so a missing directory is not mistaken for
// a missing program.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "process.hpp"

extern char** environ;

namespace morv_git::detail {
namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ~Fd() { reset(); }
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

// Moves a descriptor above the standard ones, so the child's dup2 calls onto
// 0, 1 and 2 never overwrite a source (possible when the parent runs with a
// standard descriptor closed).
bool lift(Fd& fd) {
  if (fd.get() > 2) return true;
  const int moved = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, 3);
  if (moved < 0) return false;
  fd.reset(moved);
  return true;
}

bool make_pipe(Fd& read_end, Fd& write_end) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  read_end.reset(fds[0]);
  write_end.reset(fds[1]);
  return lift(read_end) && lift(write_end);
}

// execvp's search order, computed in the parent.
std::vector<std::string> candidates(std::string_view program) {
  if (program.find('/') != std::string_view::npos) return {std::string(program)};
  const char* env = std::getenv("PATH");
  const std::string_view path = env ? env : "/bin:/usr/bin";
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t colon = path.find(':', start);
    const std::string_view entry = path.substr(
        start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
    if (entry.empty()) {
      out.emplace_back(program);
    } else {
      std::string candidate(entry);
      if (candidate.back() != '/') candidate += '/';
      candidate += program;
      out.push_back(std::move(candidate));
    }
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  return out;
}

struct ChildReport {
  int stage;  // 1: chdir, 2: exec, 3: descriptor set-up
  int error;
};

[[noreturn]] void child_fail(int report_fd, int stage, int error) {
  const ChildReport report{stage, error};
  [[maybe_unused]] const auto written = ::write(report_fd, &report, sizeof report);
  ::_exit(127);
}

// Only async-signal-safe calls from here on.
[[noreturn]] void run_child(const char* dir, const std::vector<const char*>& paths,
                            char* const* argv, int null_fd, int out_fd, int err_fd, int report_fd) {
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  ::sigaction(SIGPIPE, &dfl, nullptr);

  if (::dup2(null_fd, 0) < 0 || ::dup2(out_fd, 1) < 0 || ::dup2(err_fd, 2) < 0) {
    child_fail(report_fd, 3, errno);
  }
  if (::chdir(dir) != 0) child_fail(report_fd, 1, errno);

  int error = ENOENT;
  bool denied = false;
  for (const char* path : paths) {
    ::execve(path, argv, environ);
    error = errno;
    if (error == EACCES) {
      denied = true;
    } else if (error != ENOENT && error != ENOTDIR && error != ESTALE && error != ENODEV &&
               error != ETIMEDOUT) {
      break;
    }
  }
  child_fail(report_fd, 2, denied && (error == ENOENT || error == ENOTDIR) ? EACCES : error);
}

bool read_report(int fd, ChildReport& report) {
  auto* bytes = reinterpret_cast<char*>(&report);
  std::size_t got = 0;
  while (got < sizeof report) {
    const ssize_t n = ::read(fd, bytes + got, sizeof report - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got == sizeof report;
}

std::error_code wait_for(pid_t pid, int& status) {
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return last_error();
  }
  return {};
}

// Reads both pipes until both are at their end; stops at the first error.
std::error_code drain(Fd& out_fd, Fd& err_fd, OutputSink& out, std::string& err) {
  std::array<char, 65536> buffer;
  while (out_fd.get() >= 0 || err_fd.get() >= 0) {
    std::array<pollfd, 2> fds{};
    nfds_t count = 0;
    Fd* owners[2];
    for (Fd* fd : {&out_fd, &err_fd}) {
      if (fd->get() < 0) continue;
      fds[count] = pollfd{fd->get(), POLLIN, 0};
      owners[count++] = fd;
    }
    if (::poll(fds.data(), count, -1) < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    for (nfds_t k = 0; k < count; ++k) {
      if (fds[k].revents == 0) continue;
      const ssize_t n = ::read(owners[k]->get(), buffer.data(), buffer.size());
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        return last_error();
      }
      if (n == 0) {
        owners[k]->reset();
        continue;
      }
      const std::string_view chunk(buffer.data(), static_cast<std::size_t>(n));
      if (owners[k] == &out_fd) {
        out.write(chunk);
      } else {
        err.append(chunk);
      }
    }
  }
  return {};
}

class SystemLauncher final : public ProcessLauncher {
 public:
  std::expected<ProcessExit, StartFailure> run(const std::filesystem::path& dir,
                                               std::string_view program,
                                               std::span<const std::string_view> args,
                                               OutputSink& out) const override {
    using Stage = StartFailure::Stage;
    const auto fail = [](Stage stage, std::error_code error) {
      return std::unexpected(StartFailure{stage, error});
    };

    std::vector<std::string> arg_texts;
    arg_texts.reserve(args.size() + 1);
    arg_texts.emplace_back(program);
    for (const std::string_view arg : args) arg_texts.emplace_back(arg);
    std::vector<char*> argv;
    for (std::string& arg : arg_texts) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const std::vector<std::string> paths = candidates(program);
    std::vector<const char*> path_ptrs;
    for (const std::string& path : paths) path_ptrs.push_back(path.c_str());
    const std::string dir_text = dir.native();

    Fd null_fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (null_fd.get() < 0 || !lift(null_fd)) return fail(Stage::Start, last_error());
    Fd out_read, out_write, err_read, err_write, report_read, report_write;
    if (!make_pipe(out_read, out_write) || !make_pipe(err_read, err_write) ||
        !make_pipe(report_read, report_write)) {
      return fail(Stage::Start, last_error());
    }

    const pid_t pid = ::fork();
    if (pid < 0) return fail(Stage::Start, last_error());
    if (pid == 0) {
      run_child(dir_text.c_str(), path_ptrs, argv.data(), null_fd.get(), out_write.get(),
                err_write.get(), report_write.get());
    }
    null_fd.reset();
    out_write.reset();
    err_write.reset();
    report_write.reset();

    int status = 0;
    ChildReport report{};
    if (read_report(report_read.get(), report)) {
      // The child never ran the program; its status is of no interest.
      wait_for(pid, status);
      const Stage stage = report.stage == 1   ? Stage::EnterDirectory
                          : report.stage == 2 ? Stage::FindProgram
                                              : Stage::Start;
      return fail(stage, std::error_code(report.error, std::generic_category()));
    }
    report_read.reset();

    ProcessExit exit;
    const std::error_code read_error = drain(out_read, err_read, out, exit.stderr_bytes);
    // Closing our ends first lets a child still writing finish with EPIPE.
    out_read.reset();
    err_read.reset();
    const std::error_code wait_error = wait_for(pid, status);
    if (read_error) return fail(Stage::Collect, read_error);
    if (wait_error) return fail(Stage::Collect, wait_error);
    if (WIFEXITED(status)) exit.exit_code = WEXITSTATUS(status);
    return exit;
  }
};

}  // namespace

const ProcessLauncher& system_launcher() {
  static const SystemLauncher launcher;
  return launcher;
}

}  // namespace morv_git::detail
