// One frame's input as an ordered list of events, recorded by the window
// shell from the platform's callbacks before ImGui sees them (ImGui 1.86
// keeps only key states, so a press and release within one poll would be
// lost). Views and the terminal pane read this list; nothing else of the
// platform reaches them. Positions are in points. Key codes are the values
// in `key` below (the same numbers as GLFW's).
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace morv_native::ui {

namespace key {
inline constexpr int Space = 32;
inline constexpr int Comma = 44;
inline constexpr int A = 65;
inline constexpr int V = 86;
inline constexpr int Z = 90;
inline constexpr int LeftBracket = 91;
inline constexpr int Backslash = 92;
inline constexpr int RightBracket = 93;
inline constexpr int Escape = 256;
inline constexpr int Enter = 257;
inline constexpr int Tab = 258;
inline constexpr int Backspace = 259;
inline constexpr int Insert = 260;
inline constexpr int Delete = 261;
inline constexpr int Right = 262;
inline constexpr int Left = 263;
inline constexpr int Down = 264;
inline constexpr int Up = 265;
inline constexpr int PageUp = 266;
inline constexpr int PageDown = 267;
inline constexpr int Home = 268;
inline constexpr int End = 269;
inline constexpr int F1 = 290;  // F1 to F12 are consecutive
inline constexpr int F12 = 301;
}  // namespace key

enum Modifier : std::uint8_t { kShift = 1, kCtrl = 2, kAlt = 4, kSuper = 8 };

struct TextEvent {
  std::string text;  // UTF-8, one typed character or more
  // Typed with Alt held (without Control or Super) where the platform does
  // not take that for typing, as X11 does not: a terminal sends it after
  // ESC. Where Alt types characters of its own (macOS's Option), they are
  // plain text.
  bool alt = false;
};
struct KeyEvent {
  int key = 0;
  std::uint8_t mods = 0;  // Modifier bits
  bool repeat = false;
};
struct PasteEvent {
  std::string text;
};
enum class PointerButton : std::uint8_t { Primary, Secondary, Middle };
struct PointerEvent {
  PointerButton button = PointerButton::Primary;
  bool pressed = false;
  ImVec2 pos;
  std::uint8_t mods = 0;
  // A release that completes a double click (the second click of two close
  // in time and place).
  bool double_click = false;
};
struct ScrollEvent {
  ImVec2 delta;  // in lines; positive y scrolls up
  ImVec2 pos;
};

using InputEvent = std::variant<TextEvent, KeyEvent, PasteEvent, PointerEvent, ScrollEvent>;

struct FrameInput {
  std::vector<InputEvent> events;
  // Where the pointer last was; none before it entered the window.
  std::optional<ImVec2> pointer;

  // A press (a repeat included) of the key this frame.
  bool key_pressed(int key) const;
  // A press of the key with exactly these modifier bits held.
  bool key_pressed_with(int key, std::uint8_t mods) const;
  // Where the primary button was released this frame (the last release);
  // none without a release.
  std::optional<ImVec2> primary_click() const;
  bool primary_double_click() const;
};

// Decides which releases complete a double click, as the shell records
// them: the second press within `max_interval` seconds and `max_distance`
// points of the first marks its release.
class DoubleClickTracker {
 public:
  // Returns the event's double-click flag (only releases can carry it).
  bool on_pointer(PointerButton button, bool pressed, ImVec2 pos, double time);

 private:
  static constexpr double max_interval = 0.30;
  static constexpr float max_distance = 6.0f;
  double last_press_time_ = -1.0;
  ImVec2 last_press_pos_;
  bool second_press_ = false;
};

}  // namespace morv_native::ui
