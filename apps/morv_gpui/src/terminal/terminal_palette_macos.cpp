// On macOS the terminal takes the colours of the user's iTerm2 default
// profile when its preferences have them.
#include "terminal/terminal_palette.hpp"

namespace morv_native {

TerminalPalette load_iterm2_terminal_theme(const DesktopDeps& deps) {
  return read_iterm2_palette(deps);
}

}  // namespace morv_native
