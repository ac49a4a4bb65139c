// The git runner: the one place where the `git` program is started. Each
// call runs `git` from the process's PATH with a fixed argument list in a
// directory, preceded by "--no-optional-locks" (so that our reads never
// hold a lock a user's git command needs), no shell, standard input from the null device and the
// environment inherited unchanged, and waits for it with no time-out while
// draining both output pipes. Calls block the calling thread (run them on a
// worker, never on the UI thread); they keep no state and may run
// concurrently from several threads.
#pragma once

#include <expected>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "morv_git/error.hpp"

namespace morv_git::exec {

using Args = std::span<const std::string_view>;

// Standard output byte for byte. Errors: GitNotFound when no `git` can be
// found on PATH; Io for any other failure to start it (a working directory
// that cannot be entered included) or to collect its output; CommandFailed
// with the exit code (-1 for a signal) and the trimmed standard error when it
// does not exit with 0.
[[nodiscard]] std::expected<std::string, GitError> git_bytes(const std::filesystem::path& dir,
                                                             Args args);
// Standard output as UTF-8 with U+FFFD for invalid sequences; not trimmed.
[[nodiscard]] std::expected<std::string, GitError> git(const std::filesystem::path& dir, Args args);
// Success or failure only; standard output is discarded.
[[nodiscard]] std::expected<void, GitError> git_ok(const std::filesystem::path& dir, Args args);

[[nodiscard]] inline std::expected<std::string, GitError> git_bytes(
    const std::filesystem::path& dir, std::initializer_list<std::string_view> args) {
  return git_bytes(dir, Args(args.begin(), args.size()));
}
[[nodiscard]] inline std::expected<std::string, GitError> git(
    const std::filesystem::path& dir, std::initializer_list<std::string_view> args) {
  return git(dir, Args(args.begin(), args.size()));
}
[[nodiscard]] inline std::expected<void, GitError> git_ok(
    const std::filesystem::path& dir, std::initializer_list<std::string_view> args) {
  return git_ok(dir, Args(args.begin(), args.size()));
}

}  // namespace morv_git::exec
