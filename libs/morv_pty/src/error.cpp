// Display texts of the library's errors.
#include "morv_pty/error.hpp"

#include <ostream>

#include "morv_core/debug_text.hpp"

namespace morv_pty {

PtyError PtyError::pty(std::string text) {
  PtyError e(Kind::Pty);
  e.text_ = std::move(text);
  return e;
}

PtyError PtyError::session_not_found(const morv_core::SessionId& id) {
  PtyError e(Kind::SessionNotFound);
  e.id_ = id;
  return e;
}

PtyError PtyError::io(std::error_code code) {
  PtyError e(Kind::Io);
  e.code_ = code;
  return e;
}

std::string PtyError::message() const {
  switch (kind_) {
    case Kind::Pty:
      return "pty: " + text_;
    case Kind::SessionNotFound:
      return "session not found: " + id_.to_string();
    case Kind::Io:
      return "io: " + code_.message();
  }
  return {};
}

std::string PtyError::debug() const {
  switch (kind_) {
    case Kind::Pty:
      return "Pty(" + morv_core::debug_quoted(text_) + ")";
    case Kind::SessionNotFound:
      return "SessionNotFound(" + id_.to_string() + ")";
    case Kind::Io:
      return "Io(" + morv_core::debug_quoted(code_.message()) + ")";
  }
  return {};
}

std::optional<std::string> PtyError::cause() const {
  if (kind_ == Kind::Io) return code_.message();
  return std::nullopt;
}

void PrintTo(const PtyError& error, std::ostream* os) { *os << error.debug(); }

}  // namespace morv_pty
