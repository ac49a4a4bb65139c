// Child-process runner. Everything the child needs (argv, environment, the
// resolved program) is built before it starts, so the child only makes
// async-signal-safe calls. A close-on-exec report pipe tells the parent
// which step failed in the child, so a missing directory is not mistaken for
// a missing program.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <vector>

#include "morv_core/pipe.hpp"
#include "morv_core/process.hpp"
#include "morv_core/unique_fd.hpp"
#include "process_platform.hpp"

namespace morv_core {
namespace {

std::error_code errno_code(int error) { return {error, std::generic_category()}; }
std::error_code last_error() { return errno_code(errno); }

// Moves a descriptor above the standard ones, so the child's dup2 calls onto
// 0, 1 and 2 never overwrite a source (possible when this process runs with
// a standard descriptor closed).
std::error_code lift(UniqueFd& fd) {
  if (fd.get() > 2) return {};
  const int moved = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, 3);
  if (moved < 0) return last_error();
  fd.reset(moved);
  return {};
}

std::error_code make_pipe(UniqueFd& read_end, UniqueFd& write_end) {
  int fds[2];
  if (const int error = open_pipe(fds); error != 0) return errno_code(error);
  read_end.reset(fds[0]);
  write_end.reset(fds[1]);
  if (auto error = lift(read_end)) return error;
  return lift(write_end);
}

std::error_code open_null(UniqueFd& fd, int flags) {
  fd.reset(::open("/dev/null", flags | O_CLOEXEC));
  if (fd.get() < 0) return last_error();
  return lift(fd);
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  out.reserve(strings.size() + 1);
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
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

// What the child does between fork and exec; all of it prepared beforehand.
struct ChildPlan {
  const char* path;
  char* const* argv;
  char* const* envp;
  const char* cwd;  // null: stay
  int stdio[3];     // source for 0, 1, 2; -1 keeps ours
  int report_fd;
};

// Only async-signal-safe calls from here on, and no writes to memory: the
// child may share the parent's until exec. It starts with every signal
// blocked; the handlers go back to their defaults before any is let in.
[[noreturn]] void run_child(const void* plan_memory) {
  const ChildPlan& plan = *static_cast<const ChildPlan*>(plan_memory);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  ::sigemptyset(&dfl.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &dfl, nullptr);
  }
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);

  for (int target = 0; target <= 2; ++target) {
    if (plan.stdio[target] >= 0 && ::dup2(plan.stdio[target], target) < 0) {
      child_fail(plan.report_fd, 3, errno);
    }
  }
  detail::close_descriptors_above_stdio(plan.report_fd);
  if (plan.cwd != nullptr && ::chdir(plan.cwd) != 0) child_fail(plan.report_fd, 1, errno);
  ::execve(plan.path, plan.argv, plan.envp);
  child_fail(plan.report_fd, 2, errno);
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

std::expected<ExitStatus, std::error_code> wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::unexpected(last_error());
  }
  return ExitStatus{status};
}

// Feeds standard input and reads both output pipes until all are done;
// stops at the first error. A child that stops reading its input early only
// ends the feeding.
std::error_code exchange(UniqueFd& in_fd, std::string_view input, UniqueFd& out_fd,
                         UniqueFd& err_fd, OutputSink& out, std::string& err) {
  std::array<char, 65536> buffer;
  if (in_fd.get() >= 0) {
    const int flags = ::fcntl(in_fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(in_fd.get(), F_SETFL, flags | O_NONBLOCK) < 0) return last_error();
    if (input.empty()) in_fd.reset();
  }
  while (in_fd.get() >= 0 || out_fd.get() >= 0 || err_fd.get() >= 0) {
    std::array<pollfd, 3> fds{};
    std::array<UniqueFd*, 3> owners{};
    nfds_t count = 0;
    for (UniqueFd* fd : {&in_fd, &out_fd, &err_fd}) {
      if (fd->get() < 0) continue;
      fds[count] = pollfd{fd->get(), static_cast<short>(fd == &in_fd ? POLLOUT : POLLIN), 0};
      owners[count++] = fd;
    }
    if (::poll(fds.data(), count, -1) < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    for (nfds_t k = 0; k < count; ++k) {
      if (fds[k].revents == 0) continue;
      UniqueFd& fd = *owners[k];
      if (&fd == &in_fd) {
        const ssize_t n = detail::write_without_sigpipe(fd.get(), input);
        if (n < 0) {
          if (errno == EINTR || errno == EAGAIN) continue;
          fd.reset();  // EPIPE: the child does not want the rest
          continue;
        }
        input.remove_prefix(static_cast<std::size_t>(n));
        if (input.empty()) fd.reset();
        continue;
      }
      const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        return last_error();
      }
      if (n == 0) {
        fd.reset();
        continue;
      }
      const std::string_view chunk(buffer.data(), static_cast<std::size_t>(n));
      if (&fd == &out_fd) {
        out.write(chunk);
      } else {
        err.append(chunk);
      }
    }
  }
  return {};
}

class RealStartedProcess final : public StartedProcess {
 public:
  explicit RealStartedProcess(pid_t pid) : pid_(pid) {}
  pid_t pid() const override { return pid_; }
  std::expected<ExitStatus, std::error_code> wait() override { return wait_for(pid_); }

 private:
  pid_t pid_;
};

// The parent's ends of a started child's pipes.
struct Started {
  pid_t pid = -1;
  UniqueFd in, out, err;
};

std::expected<Started, StartFailure> launch(const ProcessRequest& request) {
  using Stage = StartFailure::Stage;
  const auto fail = [](Stage stage, std::error_code error) {
    return std::unexpected(StartFailure{stage, error});
  };

  std::vector<std::string> env = overlay_environment(current_environment(), request.env);
  const auto path_value = environment_entry(env, "PATH");
  auto path = find_program(request.program, path_value ? *path_value : kDefaultSearchPath);
  if (!path) return fail(Stage::FindProgram, errno_code(path.error()));

  std::vector<std::string> arg_texts;
  arg_texts.reserve(request.args.size() + 1);
  arg_texts.push_back(request.program);
  arg_texts.insert(arg_texts.end(), request.args.begin(), request.args.end());
  std::vector<char*> argv = pointers(arg_texts);
  std::vector<char*> envp = pointers(env);
  const std::string cwd = request.cwd ? request.cwd->native() : std::string();

  Started started;
  UniqueFd child_in, child_out, child_err;
  std::error_code error;
  if (request.stdin_from == Input::Null) error = open_null(child_in, O_RDONLY);
  if (request.stdin_from == Input::Pipe) error = make_pipe(child_in, started.in);
  if (!error && request.stdout_to == Output::Null) error = open_null(child_out, O_WRONLY);
  if (!error && request.stdout_to == Output::Capture) error = make_pipe(started.out, child_out);
  if (!error && request.stderr_to == Output::Null) error = open_null(child_err, O_WRONLY);
  if (!error && request.stderr_to == Output::Capture) error = make_pipe(started.err, child_err);
  UniqueFd report_read, report_write;
  if (!error) error = make_pipe(report_read, report_write);
  if (error) return fail(Stage::Start, error);

  const ChildPlan plan{path->c_str(),
                       argv.data(),
                       envp.data(),
                       request.cwd ? cwd.c_str() : nullptr,
                       {child_in.get(), child_out.get(), child_err.get()},
                       report_write.get()};
  sigset_t all, old_mask;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &old_mask);
  const pid_t pid = detail::start_child(run_child, &plan);
  const std::error_code start_error = pid < 0 ? last_error() : std::error_code();
  ::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  if (pid < 0) return fail(Stage::Start, start_error);
  child_in.reset();
  child_out.reset();
  child_err.reset();
  report_write.reset();

  ChildReport report{};
  if (read_report(report_read.get(), report)) {
    // The child never ran the program; its status is of no interest.
    (void)wait_for(pid);
    const Stage stage = report.stage == 1   ? Stage::EnterDirectory
                        : report.stage == 2 ? Stage::FindProgram
                                            : Stage::Start;
    return fail(stage, errno_code(report.error));
  }
  started.pid = pid;
  return started;
}

class RealProcessRunner final : public ProcessRunner {
 public:
  std::expected<ProcessExit, StartFailure> run(const ProcessRequest& request,
                                               OutputSink& out) const override {
    auto started = launch(request);
    if (!started) return std::unexpected(started.error());
    ProcessExit exit;
    const std::error_code io_error =
        exchange(started->in, request.input, started->out, started->err, out, exit.stderr_bytes);
    // Closing our ends first lets a child still writing finish with EPIPE.
    started->in.reset();
    started->out.reset();
    started->err.reset();
    auto status = wait_for(started->pid);
    if (io_error) return std::unexpected(StartFailure{StartFailure::Stage::Collect, io_error});
    if (!status) return std::unexpected(StartFailure{StartFailure::Stage::Collect, status.error()});
    exit.status = *status;
    return exit;
  }

  std::expected<std::unique_ptr<StartedProcess>, StartFailure> start(
      const ProcessRequest& request) const override {
    if (request.stdin_from == Input::Pipe || request.stdout_to == Output::Capture ||
        request.stderr_to == Output::Capture) {
      return std::unexpected(StartFailure{StartFailure::Stage::Start, errno_code(EINVAL)});
    }
    auto started = launch(request);
    if (!started) return std::unexpected(started.error());
    return std::make_unique<RealStartedProcess>(started->pid);
  }
};

}  // namespace

const ProcessRunner& real_process_runner() {
  static const RealProcessRunner runner;
  return runner;
}

std::expected<ProcessOutput, StartFailure> run_captured(const ProcessRunner& runner,
                                                        const ProcessRequest& request) {
  StringSink out;
  auto exit = runner.run(request, out);
  if (!exit) return std::unexpected(exit.error());
  return ProcessOutput{exit->status, std::move(out.bytes), std::move(exit->stderr_bytes)};
}

std::expected<void, std::string> wait_in_background(std::unique_ptr<StartedProcess> process,
                                                    ThreadStarter& threads) {
  std::shared_ptr<StartedProcess> shared = std::move(process);
  auto thread = threads.start("morv-child-wait", [shared] { (void)shared->wait(); });
  if (!thread) return std::unexpected(std::move(thread.error()));
  thread->detach();
  return {};
}

}  // namespace morv_core
