// Display and debug forms of GitError.
#include "morv_git/error.hpp"

#include <fmt/format.h>

#include <ostream>

namespace morv_git {

GitError GitError::git_not_found() { return GitError(Kind::GitNotFound, 0, {}, {}); }

GitError GitError::not_a_repo(std::string text) {
  return GitError(Kind::NotARepo, 0, std::move(text), {});
}

GitError GitError::command_failed(int status, std::string stderr_text) {
  return GitError(Kind::CommandFailed, status, std::move(stderr_text), {});
}

GitError GitError::io(std::error_code code, std::string detail) {
  return GitError(Kind::Io, 0, std::move(detail), code);
}

GitError GitError::other(std::string text) { return GitError(Kind::Other, 0, std::move(text), {}); }

std::optional<std::string> GitError::cause() const {
  if (kind_ == Kind::Io) return code_.message();
  return std::nullopt;
}

std::string GitError::message() const {
  switch (kind_) {
    case Kind::GitNotFound:
      return "git not found on PATH";
    case Kind::NotARepo:
      return fmt::format("not a git repository: {}", text_);
    case Kind::CommandFailed:
      return fmt::format("git failed ({}): {}", status_, text_);
    case Kind::Io:
      return fmt::format("io: {}", text_.empty() ? code_.message() : text_);
    case Kind::Other:
      return text_;
  }
  return text_;
}

namespace {

// Quotes like a debug string literal: backslash, quote and control bytes escaped.
std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (const char c : s) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      out += fmt::format("\\u{{{:x}}}", byte);
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

}  // namespace

std::string GitError::debug() const {
  switch (kind_) {
    case Kind::GitNotFound:
      return "GitNotFound";
    case Kind::NotARepo:
      return fmt::format("NotARepo({})", quoted(text_));
    case Kind::CommandFailed:
      return fmt::format("CommandFailed {{ status: {}, stderr: {} }}", status_, quoted(text_));
    case Kind::Io:
      return fmt::format("Io({})", quoted(message().substr(4)));
    case Kind::Other:
      return fmt::format("Other({})", quoted(text_));
  }
  return {};
}

void PrintTo(const GitError& error, std::ostream* os) { *os << error.debug(); }

}  // namespace morv_git
