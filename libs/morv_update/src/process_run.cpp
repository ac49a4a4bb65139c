// The updater's tool runs on core's process runner.
#include "process_run.hpp"

#include "morv_core/process.hpp"

namespace morv_update {

std::expected<ProcessResult, std::error_code> run_to_completion(
    const std::filesystem::path& program, const std::vector<std::string>& args) {
  morv_core::ProcessRequest request;
  request.program = program.string();
  request.args = args;
  request.stdin_from = morv_core::Input::Null;
  request.stdout_to = morv_core::Output::Capture;
  request.stderr_to = morv_core::Output::Capture;
  auto run = morv_core::run_captured(morv_core::real_process_runner(), request);
  if (!run) return std::unexpected(run.error().error);
  return ProcessResult{run->status.success(), std::move(run->stdout_bytes),
                       std::move(run->stderr_bytes)};
}

}  // namespace morv_update
