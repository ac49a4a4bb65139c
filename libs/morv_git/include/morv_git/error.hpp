// `GitError`, the one error type of every fallible git operation. A value
// type: copy it freely; it holds no resources and is safe to share between
// threads once built.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <system_error>
#include <variant>

namespace morv_git {

class GitError {
 public:
  enum class Kind { GitNotFound, NotARepo, CommandFailed, Io, Other };

  static GitError git_not_found();
  static GitError not_a_repo(std::string text);
  // `status` is git's exit code, or -1 when a signal ended it; `stderr_text`
  // is its standard error, already decoded and trimmed.
  static GitError command_failed(int status, std::string stderr_text);
  // An operating-system error; `detail`, when given, replaces the error
  // code's own text in the message (for failures that must name a path).
  static GitError io(std::error_code code, std::string detail = {});
  static GitError other(std::string text);

  Kind kind() const { return kind_; }
  // CommandFailed only.
  int status() const { return status_; }
  const std::string& stderr_text() const { return text_; }
  // NotARepo and Other: the payload text.
  const std::string& text() const { return text_; }
  // The operating-system error of Io; empty for every other kind.
  std::error_code code() const { return kind_ == Kind::Io ? code_ : std::error_code(); }
  // The inner error's text of Io (the operating system's message); none
  // for the others.
  std::optional<std::string> cause() const;

  // The text the user sees, e.g. "git failed (128): fatal: bad revision".
  std::string message() const;
  // The structural form for logs and test failures, e.g.
  // `CommandFailed { status: 1, stderr: "x" }`.
  std::string debug() const;

  bool operator==(const GitError&) const = default;

 private:
  GitError(Kind kind, int status, std::string text, std::error_code code)
      : kind_(kind), status_(status), text_(std::move(text)), code_(code) {}

  Kind kind_;
  int status_ = 0;
  std::string text_;  // NotARepo/Other payload, CommandFailed stderr, Io detail
  std::error_code code_;
};

// So gtest prints the structure rather than bytes.
void PrintTo(const GitError& error, std::ostream* os);

}  // namespace morv_git
