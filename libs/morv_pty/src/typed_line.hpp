// Follows the line the user is typing into a session, so that submitting a
// non-blank line marks the agent's turn as working before any hook reports
// it. It sees the bytes exactly as the terminal pane sends them and never
// changes them. Not thread-safe (the session's input mutex guards it).
#pragma once

#include <string>
#include <string_view>

namespace morv_pty {

class TypedLineTracker {
 public:
  // Follows one call's bytes; true when a non-blank line was submitted.
  // Paste markers and escape sequences are recognised only within the call.
  bool feed(std::string_view bytes);

  const std::string& line() const { return line_; }
  bool in_paste() const { return in_paste_; }

 private:
  std::string line_;
  bool in_paste_ = false;
};

}  // namespace morv_pty
