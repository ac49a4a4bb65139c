#include "terminal/terminal_palette.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "morv_core/utf8.hpp"
#include "morv_pty/terminal_theme.hpp"
#include "platform/desktop_deps.hpp"

namespace morv_native {
namespace {

constexpr PaletteColor rgb(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v), 255};
}

constexpr PaletteColor opaque(morv_pty::RgbColor c) { return {c.r, c.g, c.b, 255}; }

std::uint8_t component(double c) {
  // round() rounds halves away from zero.
  const double v = std::round(c * 255.0);
  return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
}

}  // namespace

TerminalPalette builtin_palette() {
  // The sessions' own default theme, so that what they are told about their
  // colours is what the pane paints.
  const morv_pty::TerminalTheme theme;
  TerminalPalette p;
  p.background = opaque(theme.background);
  p.foreground = opaque(theme.foreground);
  p.bold = rgb(0xFFFFFF);
  p.cursor = opaque(theme.cursor);
  p.ansi = {rgb(0x1E2126), rgb(0xE06C75), rgb(0x98C379), rgb(0xE5C07B),
            rgb(0x61AFEF), rgb(0xC678DD), rgb(0x56B6C2), rgb(0xD7DAE0),
            rgb(0x5C6370), rgb(0xFF7A85), rgb(0xB3E38B), rgb(0xF2D08B),
            rgb(0x79C0FF), rgb(0xD79AEF), rgb(0x70D8E2), rgb(0xFFFFFF)};
  return p;
}

std::optional<PaletteColor> iterm_profile_color(const nlohmann::json& profile,
                                                std::string_view key) {
  if (!profile.is_object()) return std::nullopt;
  const std::string dark = fmt::format("{} (Dark)", key);
  auto entry = profile.find(dark);
  if (entry == profile.end()) entry = profile.find(std::string(key));
  if (entry == profile.end() || !entry->is_object()) return std::nullopt;
  PaletteColor colour;
  std::uint8_t* channels[] = {&colour.r, &colour.g, &colour.b};
  const char* names[] = {"Red Component", "Green Component", "Blue Component"};
  for (int i = 0; i < 3; ++i) {
    auto c = entry->find(names[i]);
    if (c == entry->end() || !c->is_number()) return std::nullopt;
    *channels[i] = component(c->get<double>());
  }
  return colour;
}

TerminalPalette palette_from_profiles(const nlohmann::json& profiles,
                                      const std::optional<std::string>& default_guid) {
  const TerminalPalette builtin = builtin_palette();
  if (!profiles.is_array() || profiles.empty()) return builtin;
  const nlohmann::json* chosen = nullptr;
  if (default_guid) {
    for (const auto& p : profiles) {
      if (p.is_object() && p.contains("Guid") && p["Guid"].is_string() &&
          p["Guid"].get<std::string>() == *default_guid) {
        chosen = &p;
        break;
      }
    }
  }
  if (chosen == nullptr) {
    for (const auto& p : profiles) {
      if (p.is_object() && p.contains("Default Bookmark") && p["Default Bookmark"].is_string() &&
          p["Default Bookmark"].get<std::string>() == "Yes") {
        chosen = &p;
        break;
      }
    }
  }
  if (chosen == nullptr) chosen = &profiles.front();

  TerminalPalette palette = builtin;
  const auto background = iterm_profile_color(*chosen, "Background Color");
  if (!background) return builtin;
  const auto foreground = iterm_profile_color(*chosen, "Foreground Color");
  if (!foreground) return builtin;
  palette.background = *background;
  palette.foreground = *foreground;
  palette.bold = iterm_profile_color(*chosen, "Bold Color").value_or(*foreground);
  palette.cursor = iterm_profile_color(*chosen, "Cursor Color").value_or(*foreground);
  for (int n = 0; n < 16; ++n) {
    palette.ansi[n] =
        iterm_profile_color(*chosen, fmt::format("Ansi {} Color", n)).value_or(builtin.ansi[n]);
  }
  return palette;
}

TerminalPalette read_iterm2_palette(const DesktopDeps& deps) {
  const std::optional<std::string> home = deps.env("HOME");
  if (!home) return builtin_palette();
  const std::filesystem::path prefs =
      std::filesystem::path(*home) / "Library/Preferences/com.googlecode.iterm2.plist";
  const ToolPaths& tools = deps.tools;
  auto extracted =
      run_process(*deps.processes, tools.plutil,
                  {"-extract", "New Bookmarks", "json", "-o", "-", prefs.string()}, true);
  if (!extracted || !extracted->success()) return builtin_palette();
  const nlohmann::json profiles = nlohmann::json::parse(extracted->stdout_bytes, nullptr, false);
  if (profiles.is_discarded() || !profiles.is_array()) return builtin_palette();

  std::optional<std::string> guid;
  auto read = run_process(*deps.processes, tools.defaults,
                          {"read", "com.googlecode.iterm2", "Default Bookmark Guid"}, true);
  if (read && read->success() && morv_core::is_valid_utf8(read->stdout_bytes)) {
    guid = std::string(morv_core::trim_white_space(read->stdout_bytes));
  }
  return palette_from_profiles(profiles, guid);
}

}  // namespace morv_native
