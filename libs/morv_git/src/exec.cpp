// Error mapping of the git runner and its three result forms.
#include "morv_git/exec.hpp"

#include <morv_core/utf8.hpp>

#include "run_git.hpp"

namespace morv_git {

std::expected<void, GitError> detail::run_git(const ProcessLauncher& launcher,
                                              const std::filesystem::path& dir,
                                              std::span<const std::string_view> args,
                                              OutputSink& out, const morv_core::EnvOverlay& env) {
  morv_core::ProcessRequest request;
  request.program = "git";
  // git's optional locks (a status refreshing the index, for one) would
  // make a user's own git command in the same repository fail while ours
  // runs; no command of ours needs them.
  request.args.reserve(args.size() + 1);
  request.args.emplace_back("--no-optional-locks");
  request.args.insert(request.args.end(), args.begin(), args.end());
  request.env = env;
  request.cwd = dir;
  auto exit = launcher.run(request, out);
  if (!exit) {
    const StartFailure& failure = exit.error();
    // Only a program that is nowhere on PATH is a missing git; a missing
    // working directory reports the same errno but is a different fault.
    if (failure.stage == StartFailure::Stage::FindProgram &&
        failure.error == std::errc::no_such_file_or_directory) {
      return std::unexpected(GitError::git_not_found());
    }
    return std::unexpected(GitError::io(failure.error));
  }
  if (exit->status.success()) return {};
  return std::unexpected(GitError::command_failed(
      exit->status.code().value_or(-1),
      std::string(morv_core::trim_white_space(morv_core::utf8_lossy(exit->stderr_bytes)))));
}

namespace exec {

std::expected<std::string, GitError> git_bytes(const std::filesystem::path& dir, Args args) {
  detail::StringSink out;
  auto ran = detail::run_git(detail::system_launcher(), dir, args, out);
  if (!ran) return std::unexpected(std::move(ran.error()));
  return std::move(out.bytes);
}

std::expected<std::string, GitError> git(const std::filesystem::path& dir, Args args) {
  auto bytes = git_bytes(dir, args);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  return morv_core::utf8_lossy(*bytes);
}

std::expected<void, GitError> git_ok(const std::filesystem::path& dir, Args args) {
  detail::DiscardSink out;
  return detail::run_git(detail::system_launcher(), dir, args, out);
}

}  // namespace exec
}  // namespace morv_git
