// The terminal pane's twenty colours, taken once at start-up from the
// default profile of the user's iTerm2 preferences (read with the
// property-list and defaults tools) when they are complete, else the
// built-in dark palette. Blocking (runs two tools); never fails.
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

// Runs the tools and reads HOME through `deps`.
TerminalPalette load_iterm2_terminal_theme(const DesktopDeps& deps);

}  // namespace morv_native
