// What a terminal sends for the frame's keys, typed text and pastes: the
// bytes the agent in the pane reads, in event order, in one buffer.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "ui/input.hpp"

namespace morv_native {

struct TerminalModes {
  bool app_cursor = false;       // arrows, Home and End in their "ESC O" form
  bool bracketed_paste = false;  // pastes framed by ESC "[200~" and ESC "[201~"
};

// The bytes of one key press; empty for a key a terminal sends nothing for
// (letters and the like arrive as typed text).
std::string terminal_key_bytes(const ui::KeyEvent& key, bool app_cursor);

// Pasted text as it is sent. The frame markers are taken out of the text
// first: a copied ESC "[201~" would otherwise end the paste early and let
// the rest run as typed keys.
std::string terminal_paste_bytes(std::string_view text, bool bracketed);

// Every event's bytes, in order.
std::string terminal_input_bytes(std::span<const ui::InputEvent> events, TerminalModes modes);

}  // namespace morv_native
