// The error values of the terminal-session library. Every failure of a
// `PtyManager` operation is one of three kinds; `message()` is the fixed
// lower-case display text the runtime wraps ("pty spawn: …"). Plain values.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <system_error>

#include "morv_core/ids.hpp"

namespace morv_pty {

class PtyError {
 public:
  enum class Kind { Pty, SessionNotFound, Io };

  // The pseudo-terminal layer failed (opening, starting the program,
  // resizing, starting a thread); `text` is that layer's error text.
  static PtyError pty(std::string text);
  static PtyError session_not_found(const morv_core::SessionId& id);
  static PtyError io(std::error_code code);

  Kind kind() const { return kind_; }
  const std::string& text() const { return text_; }
  const morv_core::SessionId& session_id() const { return id_; }
  std::error_code code() const { return code_; }

  // "pty: {}", "session not found: {}" (hyphenated id), "io: {}".
  std::string message() const;
  // The structural form for logs and test failures, e.g. `Pty("exec")`.
  std::string debug() const;
  // The operating system's message of Io; none for the others.
  std::optional<std::string> cause() const;

  bool operator==(const PtyError&) const = default;

 private:
  explicit PtyError(Kind kind) : kind_(kind) {}

  Kind kind_;
  std::string text_;
  morv_core::SessionId id_;
  std::error_code code_;
};

// So gtest prints the structure rather than bytes.
void PrintTo(const PtyError& error, std::ostream* os);

}  // namespace morv_pty
