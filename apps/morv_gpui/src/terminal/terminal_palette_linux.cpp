// Linux has no iTerm2 preferences to read: the terminal takes the built-in
// palette, and start-up runs no tool for it.
#include "terminal/terminal_palette.hpp"

namespace morv_native {

TerminalPalette load_iterm2_terminal_theme(const DesktopDeps&) { return builtin_palette(); }

}  // namespace morv_native
