// The terminal pane's twenty colours, taken once at start-up: on macOS from
// the default profile of the user's iTerm2 preferences (read with the
// property-list and defaults tools) when they are complete, else, and on
// Linux always, the built-in dark palette. Never fails.
#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace morv_native {

struct DesktopDeps;

struct PaletteColor {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const PaletteColor&) const = default;
};

struct TerminalPalette {
  std::array<PaletteColor, 16> ansi;
  PaletteColor background, foreground, bold, cursor;
  bool operator==(const TerminalPalette&) const = default;
};

TerminalPalette builtin_palette();

// The profile's colour for `key`, preferring the "{key} (Dark)" entry; none
// unless the entry is an object with numeric red, green and blue components.
std::optional<PaletteColor> iterm_profile_color(const nlohmann::json& profile,
                                                std::string_view key);

// The palette of the chosen profile among `profiles` (the "New Bookmarks"
// array): the one whose "Guid" is `default_guid`, else the one marked
// "Default Bookmark" "Yes", else the first. Built-in without a usable
// background and foreground.
TerminalPalette palette_from_profiles(const nlohmann::json& profiles,
                                      const std::optional<std::string>& default_guid);

// The palette of the iTerm2 preferences under HOME, or the built-in one:
// runs the two tools and reads HOME through `deps`. Blocking.
TerminalPalette read_iterm2_palette(const DesktopDeps& deps);

// The start-up palette of this platform (terminal_palette_linux.cpp,
// terminal_palette_macos.cpp): Linux has no iTerm2 and runs nothing.
TerminalPalette load_iterm2_terminal_theme(const DesktopDeps& deps);

}  // namespace morv_native
