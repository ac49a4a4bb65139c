// TerminalScreen is a thin owner of the emulator.
#include "morv_pty/terminal_screen.hpp"

#include "emulator.hpp"

namespace morv_pty {

struct TerminalScreen::Impl {
  Impl(std::uint16_t rows, std::uint16_t cols, std::size_t scrollback_lines, TerminalTheme theme)
      : emulator(rows, cols, scrollback_lines, theme) {}
  Emulator emulator;
};

TerminalScreen::TerminalScreen(std::uint16_t rows, std::uint16_t cols, std::size_t scrollback_lines,
                               TerminalTheme theme)
    : impl_(std::make_unique<Impl>(rows, cols, scrollback_lines, theme)) {}

TerminalScreen::~TerminalScreen() = default;

std::string TerminalScreen::feed(std::string_view bytes) {
  std::string replies;
  impl_->emulator.feed(bytes, replies);
  return replies;
}

void TerminalScreen::resize(std::uint16_t rows, std::uint16_t cols) {
  impl_->emulator.resize(rows, cols);
}

std::uint16_t TerminalScreen::rows() const {
  return static_cast<std::uint16_t>(impl_->emulator.rows());
}

std::uint16_t TerminalScreen::cols() const {
  return static_cast<std::uint16_t>(impl_->emulator.cols());
}

bool TerminalScreen::alternate_screen() const { return impl_->emulator.alternate_screen(); }

std::size_t TerminalScreen::scrollback_lines() const { return impl_->emulator.scrollback_lines(); }

TerminalSnapshot TerminalScreen::snapshot() const { return impl_->emulator.snapshot(); }
void TerminalScreen::snapshot_into(TerminalSnapshot& s) const { impl_->emulator.snapshot_into(s); }

}  // namespace morv_pty
