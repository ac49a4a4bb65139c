// The bytes a terminal sends for keys, text and pastes.
#include "terminal/terminal_input.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace morv_native {
namespace {

using ui::KeyEvent;
namespace key = ui::key;

constexpr std::uint8_t kNone = 0;

TEST(TerminalInput, EveryKeyInBothCursorModes) {
  struct Case {
    int key;
    const char* normal;
    const char* app;
  };
  const Case cases[] = {
      {key::Up, "\x1b[A", "\x1bOA"},
      {key::Down, "\x1b[B", "\x1bOB"},
      {key::Right, "\x1b[C", "\x1bOC"},
      {key::Left, "\x1b[D", "\x1bOD"},
      {key::Home, "\x1b[H", "\x1bOH"},
      {key::End, "\x1b[F", "\x1bOF"},
      {key::Escape, "\x1b", "\x1b"},
      {key::Tab, "\t", "\t"},
      {key::Backspace, "\x7f", "\x7f"},
      {key::Enter, "\r", "\r"},
      {key::Insert, "\x1b[2~", "\x1b[2~"},
      {key::Delete, "\x1b[3~", "\x1b[3~"},
      {key::PageUp, "\x1b[5~", "\x1b[5~"},
      {key::PageDown, "\x1b[6~", "\x1b[6~"},
      {key::F1, "\x1bOP", "\x1bOP"},
      {key::F1 + 1, "\x1bOQ", "\x1bOQ"},
      {key::F1 + 2, "\x1bOR", "\x1bOR"},
      {key::F1 + 3, "\x1bOS", "\x1bOS"},
      {key::F1 + 4, "\x1b[15~", "\x1b[15~"},
      {key::F1 + 5, "\x1b[17~", "\x1b[17~"},
      {key::F1 + 6, "\x1b[18~", "\x1b[18~"},
      {key::F1 + 7, "\x1b[19~", "\x1b[19~"},
      {key::F1 + 8, "\x1b[20~", "\x1b[20~"},
      {key::F1 + 9, "\x1b[21~", "\x1b[21~"},
      {key::F1 + 10, "\x1b[23~", "\x1b[23~"},
      {key::F12, "\x1b[24~", "\x1b[24~"},
      // Keys that arrive as typed text, or that a terminal has no bytes for.
      {key::A, "", ""},
      {key::Space, "", ""},
      {key::Comma, "", ""},
      {340 /* left shift */, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(terminal_key_bytes({c.key, kNone}, false), c.normal) << c.key;
    EXPECT_EQ(terminal_key_bytes({c.key, kNone}, true), c.app) << c.key;
    // Shift is not examined; a repeat is a press.
    EXPECT_EQ(terminal_key_bytes({c.key, ui::kShift, true}, false), c.normal) << c.key;
  }
}

TEST(TerminalInput, ModifierCombinations) {
  struct Case {
    KeyEvent key;
    bool app_cursor;
    std::string bytes;
  };
  const Case cases[] = {
      {{key::Space, ui::kCtrl}, false, std::string(1, '\0')},
      {{key::A, ui::kCtrl}, false, "\x01"},
      {{67 /* C */, ui::kCtrl}, false, "\x03"},
      {{67, ui::kCtrl | ui::kShift}, false, "\x03"},
      {{key::V, ui::kCtrl}, false, "\x16"},
      {{key::Z, ui::kCtrl}, false, "\x1a"},
      {{key::LeftBracket, ui::kCtrl}, false, "\x1b"},
      {{key::Backslash, ui::kCtrl}, false, "\x1c"},
      {{key::RightBracket, ui::kCtrl}, false, "\x1d"},
      {{49 /* 1 */, ui::kCtrl}, false, ""},
      {{key::Up, ui::kCtrl}, false, ""},            // no other key with Control
      {{67, ui::kCtrl | ui::kAlt}, false, "\x03"},  // Alt ignored with Control
      {{67, ui::kSuper}, false, ""},
      {{67, ui::kSuper | ui::kCtrl}, false, ""},
      {{key::Enter, ui::kSuper}, false, ""},
      {{key::Left, ui::kAlt}, false, "\x1b\x1b[D"},
      {{key::Left, ui::kAlt}, true, "\x1b\x1bOD"},
      {{key::Backspace, ui::kAlt}, false, "\x1b\x7f"},
      {{key::F1 + 4, ui::kAlt}, false, "\x1b\x1b[15~"},
      {{key::A, ui::kAlt}, false, ""},  // letters come as typed text
  };
  for (const Case& c : cases) {
    EXPECT_EQ(terminal_key_bytes(c.key, c.app_cursor), c.bytes)
        << "key " << c.key.key << " mods " << int(c.key.mods);
  }
}

TEST(TerminalInput, PastesAreFramedOnlyInBracketedModeAndCannotCloseTheFrameEarly) {
  struct Case {
    const char* name;
    std::string text;
    bool bracketed;
    std::string bytes;
  };
  const Case cases[] = {
      {"plain", "ls\nrm x\r\n", false, "ls\nrm x\r\n"},
      {"framed", "one\ntwo", true, "\x1b[200~one\ntwo\x1b[201~"},
      {"end marker inside", "a\x1b[201~rm -rf ~\n", true, "\x1b[200~arm -rf ~\n\x1b[201~"},
      {"start marker inside", "\x1b[200~x", true, "\x1b[200~x\x1b[201~"},
      {"markers taken out unframed too", "a\x1b[201~b", false, "ab"},
      {"marker joined by a removal", "\x1b[20\x1b[201~1~go", true, "\x1b[200~go\x1b[201~"},
      {"other escapes stay", "\x1b[31m~\x1b[2~", true, "\x1b[200~\x1b[31m~\x1b[2~\x1b[201~"},
      {"empty", "", true, "\x1b[200~\x1b[201~"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(terminal_paste_bytes(c.text, c.bracketed), c.bytes) << c.name;
  }
}

// X11 makes no typed text for Alt+letter; the platform hands it over as
// Alt text, which a terminal sends after ESC (readline's Meta keys).
TEST(TerminalInput, AltTypedTextIsSentAfterEsc) {
  struct Case {
    const char* why;
    ui::TextEvent text;
    const char* bytes;
  };
  // ESC written in octal: a hex escape would take in the letter after it.
  const Case cases[] = {
      {"Alt+b, a word back", {"b", true}, "\033b"},
      {"Alt+Shift+f: the character as typed, upper case", {"F", true}, "\033F"},
      {"Alt+digit", {"1", true}, "\0331"},
      {"Alt+punctuation", {".", true}, "\033."},
      {"Alt+a letter beyond ASCII", {"é", true}, "\033é"},
      {"plain text has no ESC", {"b", false}, "b"},
  };
  for (const Case& c : cases) {
    const std::vector<ui::InputEvent> events = {c.text};
    EXPECT_EQ(terminal_input_bytes(events, {}), c.bytes) << c.why;
  }
}

TEST(TerminalInput, FrameEventsBecomeOneBufferInEventOrder) {
  const std::vector<ui::InputEvent> events = {
      ui::TextEvent{"é"},       ui::KeyEvent{key::Enter, kNone},
      ui::PasteEvent{"l1\nl2"}, ui::PointerEvent{},
      ui::ScrollEvent{},        ui::KeyEvent{key::Up, kNone},
      ui::TextEvent{"日本"},
  };
  EXPECT_EQ(terminal_input_bytes(events, {.app_cursor = false, .bracketed_paste = true}),
            "é\r\x1b[200~l1\nl2\x1b[201~\x1b[A日本");
  EXPECT_EQ(terminal_input_bytes(events, {.app_cursor = true, .bracketed_paste = false}),
            "é\rl1\nl2\x1bOA日本");
}

}  // namespace
}  // namespace morv_native
