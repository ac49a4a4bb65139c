#include "platform/process_run.hpp"

#include "morv_core/exit_status.hpp"

namespace morv_native {

bool ProcessOutcome::success() const { return morv_core::ExitStatus{wait_status}.success(); }

std::string exit_status_text(int wait_status) {
  return morv_core::ExitStatus{wait_status}.describe();
}

std::expected<ProcessOutcome, std::string> run_process(const morv_core::ProcessRunner& runner,
                                                       const std::string& program,
                                                       const std::vector<std::string>& args,
                                                       bool capture_stdout) {
  morv_core::ProcessRequest request;
  request.program = program;
  request.args = args;
  request.stdin_from = morv_core::Input::Null;
  request.stdout_to = capture_stdout ? morv_core::Output::Capture : morv_core::Output::Null;
  request.stderr_to = morv_core::Output::Null;
  morv_core::StringSink out;
  auto exit = runner.run(request, out);
  if (!exit) return std::unexpected(exit.error().error.message());
  return ProcessOutcome{exit->status.raw, std::move(out.bytes)};
}

}  // namespace morv_native
