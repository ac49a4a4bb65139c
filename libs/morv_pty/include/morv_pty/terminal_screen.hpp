// The terminal screen model of one session: a VT100/xterm emulator with a
// main and an alternate screen, a compact scrollback, and the modes the
// terminal pane needs. Bytes from the program are fed in as they arrive, split
// anywhere; what the terminal must answer (colour queries, device attributes,
// cursor-position reports) comes back from `feed` in stream order, for the
// caller to write to the program after it has let go of the screen.
// Not thread-safe: the owner serialises every call (the session's screen
// mutex).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "morv_pty/terminal_snapshot.hpp"
#include "morv_pty/terminal_theme.hpp"

namespace morv_pty {

class TerminalScreen {
 public:
  static constexpr std::size_t kDefaultScrollback = 4000;

  TerminalScreen(std::uint16_t rows, std::uint16_t cols, std::size_t scrollback_lines,
                 TerminalTheme theme);
  ~TerminalScreen();
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;

  // Processes program output; returns the reply bytes it asks for (empty
  // when none), in the order of the requests.
  std::string feed(std::string_view bytes);

  // Sets both screens to the new size.
  void resize(std::uint16_t rows, std::uint16_t cols);

  std::uint16_t rows() const;
  std::uint16_t cols() const;
  bool alternate_screen() const;
  std::size_t scrollback_lines() const;

  TerminalSnapshot snapshot() const;
  // The same into `s`, reusing its storage.
  void snapshot_into(TerminalSnapshot& s) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace morv_pty
