// How a child process ended, kept as the platform's raw wait status and
// shown in the platform's own words, so every caller reports an ending the
// same way.
#pragma once

#include <optional>
#include <string>

namespace morv_core {

struct ExitStatus {
  int raw = 0;  // as waitpid reports it

  static ExitStatus exited(int code);
  static ExitStatus killed_by(int signal, bool core_dumped = false);

  bool success() const;
  // The exit status when the process exited, none when a signal ended it.
  std::optional<int> code() const;
  // The signal that ended the process, none when it exited.
  std::optional<int> signal() const;
  // The exit status, or 128 + the signal: the shell's convention.
  int code_or_signal() const;
  // "exit status: 3", or "signal: 9 (SIGKILL)" with " (core dumped)" when a
  // core file was written.
  std::string describe() const;

  friend bool operator==(const ExitStatus&, const ExitStatus&) = default;
};

}  // namespace morv_core
