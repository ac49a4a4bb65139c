// Wait-status decoding and its display text.
#include "morv_core/exit_status.hpp"

#include <fmt/format.h>
#include <sys/wait.h>

#include "process_platform.hpp"

namespace morv_core {

ExitStatus ExitStatus::exited(int code) { return ExitStatus{(code & 0xff) << 8}; }

ExitStatus ExitStatus::killed_by(int signal, bool core_dumped) {
  return ExitStatus{(signal & 0x7f) | (core_dumped ? 0x80 : 0)};
}

bool ExitStatus::success() const { return WIFEXITED(raw) && WEXITSTATUS(raw) == 0; }

std::optional<int> ExitStatus::code() const {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  return std::nullopt;
}

std::optional<int> ExitStatus::signal() const {
  if (WIFSIGNALED(raw)) return WTERMSIG(raw);
  return std::nullopt;
}

int ExitStatus::code_or_signal() const {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return raw;
}

std::string ExitStatus::describe() const {
  if (WIFEXITED(raw)) return fmt::format("exit status: {}", WEXITSTATUS(raw));
  if (WIFSIGNALED(raw)) {
    const int sig = WTERMSIG(raw);
    const char* abbrev = detail::signal_abbreviation(sig);
    std::string text = abbrev ? fmt::format("signal: {} (SIG{})", sig, abbrev)
                              : fmt::format("signal: {} (unknown signal)", sig);
    if (WCOREDUMP(raw)) text += " (core dumped)";
    return text;
  }
  return fmt::format("unrecognised wait status: {}", raw);
}

}  // namespace morv_core
