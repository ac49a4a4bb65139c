#include "terminal/terminal_input.hpp"

#include <array>
#include <variant>

namespace morv_native {

namespace {

constexpr std::string_view kEsc = "\x1b";
constexpr std::string_view kPasteStart = "\x1b[200~";
constexpr std::string_view kPasteEnd = "\x1b[201~";

std::string control_bytes(int key) {
  if (key == ui::key::Space) return std::string(1, '\0');
  if (key >= ui::key::A && key <= ui::key::Z) return std::string(1, static_cast<char>(key - 64));
  switch (key) {
    case ui::key::LeftBracket:
      return "\x1b";
    case ui::key::Backslash:
      return "\x1c";
    case ui::key::RightBracket:
      return "\x1d";
    default:
      return {};
  }
}

std::string_view plain_key_bytes(int key, bool app_cursor) {
  constexpr std::array<std::string_view, 12> function_keys = {
      "\x1bOP",   "\x1bOQ",   "\x1bOR",   "\x1bOS",   "\x1b[15~", "\x1b[17~",
      "\x1b[18~", "\x1b[19~", "\x1b[20~", "\x1b[21~", "\x1b[23~", "\x1b[24~"};
  if (key >= ui::key::F1 && key <= ui::key::F12) return function_keys[key - ui::key::F1];
  switch (key) {
    case ui::key::Up:
      return app_cursor ? "\x1bOA" : "\x1b[A";
    case ui::key::Down:
      return app_cursor ? "\x1bOB" : "\x1b[B";
    case ui::key::Right:
      return app_cursor ? "\x1bOC" : "\x1b[C";
    case ui::key::Left:
      return app_cursor ? "\x1bOD" : "\x1b[D";
    case ui::key::Home:
      return app_cursor ? "\x1bOH" : "\x1b[H";
    case ui::key::End:
      return app_cursor ? "\x1bOF" : "\x1b[F";
    case ui::key::Escape:
      return kEsc;
    case ui::key::Tab:
      return "\t";
    case ui::key::Backspace:
      return "\x7f";
    case ui::key::Enter:
      return "\r";
    case ui::key::Insert:
      return "\x1b[2~";
    case ui::key::Delete:
      return "\x1b[3~";
    case ui::key::PageUp:
      return "\x1b[5~";
    case ui::key::PageDown:
      return "\x1b[6~";
    default:
      return {};
  }
}

}  // namespace

std::string terminal_key_bytes(const ui::KeyEvent& key, bool app_cursor) {
  if (key.mods & ui::kSuper) return {};
  if (key.mods & ui::kCtrl) return control_bytes(key.key);
  const std::string_view bytes = plain_key_bytes(key.key, app_cursor);
  if (bytes.empty()) return {};
  std::string out;
  if (key.mods & ui::kAlt) out += kEsc;
  out += bytes;
  return out;
}

std::string terminal_paste_bytes(std::string_view text, bool bracketed) {
  std::string body;
  body.reserve(text.size());
  // A marker can only be completed by its final "~"; taking it out there
  // also catches one that a removal joins together ("ESC [20" ESC "[201~"
  // "1~").
  for (const char c : text) {
    body += c;
    if (c != '~') continue;
    const std::string_view tail(body);
    if (tail.ends_with(kPasteStart) || tail.ends_with(kPasteEnd))
      body.resize(body.size() - kPasteStart.size());
  }
  if (!bracketed) return body;
  std::string out;
  out.reserve(body.size() + kPasteStart.size() + kPasteEnd.size());
  out += kPasteStart;
  out += body;
  out += kPasteEnd;
  return out;
}

std::string terminal_input_bytes(std::span<const ui::InputEvent> events, TerminalModes modes) {
  std::string out;
  for (const ui::InputEvent& event : events) {
    if (const auto* text = std::get_if<ui::TextEvent>(&event)) {
      if (text->alt) out += kEsc;
      out += text->text;
    } else if (const auto* key = std::get_if<ui::KeyEvent>(&event)) {
      out += terminal_key_bytes(*key, modes.app_cursor);
    } else if (const auto* paste = std::get_if<ui::PasteEvent>(&event)) {
      out += terminal_paste_bytes(paste->text, modes.bracketed_paste);
    }
  }
  return out;
}

}  // namespace morv_native
