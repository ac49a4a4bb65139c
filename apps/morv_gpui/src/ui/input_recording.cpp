#include "ui/input_recording.hpp"

#include <GLFW/glfw3.h>
#include <imgui_impl_glfw.h>

#include <string>

#include "morv_core/utf8.hpp"

namespace morv_native::ui {

namespace {

std::uint8_t mods_of(int glfw_mods) {
  std::uint8_t mods = 0;
  if (glfw_mods & GLFW_MOD_SHIFT) mods |= kShift;
  if (glfw_mods & GLFW_MOD_CONTROL) mods |= kCtrl;
  if (glfw_mods & GLFW_MOD_ALT) mods |= kAlt;
  if (glfw_mods & GLFW_MOD_SUPER) mods |= kSuper;
  return mods;
}

InputRecorder* recorder_of(GLFWwindow* window) {
  return static_cast<InputRecorder*>(glfwGetWindowUserPointer(window));
}

bool is_paste(int key, std::uint8_t mods) {
  return (key == GLFW_KEY_V && (mods == (kCtrl | kShift) || mods == kSuper)) ||
         (key == GLFW_KEY_INSERT && mods == kShift);
}

void on_key(GLFWwindow* window, int key, int scancode, int action, int glfw_mods) {
  ImGui_ImplGlfw_KeyCallback(window, key, scancode, action, glfw_mods);
  InputRecorder* r = recorder_of(window);
  r->activity = true;
  if (action == GLFW_RELEASE) return;
  const std::uint8_t mods = mods_of(glfw_mods);
  if (is_paste(key, mods)) {
    const char* text = glfwGetClipboardString(window);
    r->events.emplace_back(PasteEvent{text != nullptr ? text : ""});
    return;
  }
  r->events.emplace_back(KeyEvent{key, mods, action == GLFW_REPEAT});
}

// GLFW hands every typed character with its modifiers here first, and
// then, only when the platform takes it for typing, to `on_char` at once.
// X11 does not for Alt (Alt+b makes no text), so such a character is kept
// as Alt text; on a platform whose Alt types characters, `on_char` makes it
// plain again.
void on_char_mods(GLFWwindow* window, unsigned int codepoint, int glfw_mods) {
  const std::uint8_t mods = mods_of(glfw_mods);
  if ((mods & kAlt) == 0 || (mods & (kCtrl | kSuper)) != 0) return;
  InputRecorder* r = recorder_of(window);
  r->activity = true;
  std::string text;
  morv_core::append_utf8(text, codepoint);
  r->events.emplace_back(TextEvent{std::move(text), true});
}

void on_char(GLFWwindow* window, unsigned int codepoint) {
  ImGui_ImplGlfw_CharCallback(window, codepoint);
  InputRecorder* r = recorder_of(window);
  r->activity = true;
  std::string text;
  morv_core::append_utf8(text, codepoint);
  auto* last = r->events.empty() ? nullptr : std::get_if<TextEvent>(&r->events.back());
  if (last != nullptr && last->alt && last->text == text) {
    last->alt = false;
    return;
  }
  r->events.emplace_back(TextEvent{std::move(text)});
}

void on_mouse_button(GLFWwindow* window, int button, int action, int glfw_mods) {
  ImGui_ImplGlfw_MouseButtonCallback(window, button, action, glfw_mods);
  InputRecorder* r = recorder_of(window);
  r->activity = true;
  r->platform.on_button(button, action == GLFW_PRESS);
  if (button > GLFW_MOUSE_BUTTON_MIDDLE) return;
  double x = 0, y = 0;
  glfwGetCursorPos(window, &x, &y);
  const PointerButton which = button == GLFW_MOUSE_BUTTON_LEFT    ? PointerButton::Primary
                              : button == GLFW_MOUSE_BUTTON_RIGHT ? PointerButton::Secondary
                                                                  : PointerButton::Middle;
  const bool pressed = action == GLFW_PRESS;
  const ImVec2 pos = r->point(x, y);
  r->pointer = pos;
  const bool double_click = r->clicks.on_pointer(which, pressed, pos, seconds_of(r->clock()));
  r->events.emplace_back(PointerEvent{which, pressed, pos, mods_of(glfw_mods), double_click});
}

void on_scroll(GLFWwindow* window, double dx, double dy) {
  ImGui_ImplGlfw_ScrollCallback(window, dx, dy);
  InputRecorder* r = recorder_of(window);
  r->activity = true;
  double x = 0, y = 0;
  glfwGetCursorPos(window, &x, &y);
  r->events.emplace_back(
      ScrollEvent{ImVec2(static_cast<float>(dx), static_cast<float>(dy)), r->point(x, y)});
}

void on_cursor(GLFWwindow* window, double x, double y) {
  InputRecorder* r = recorder_of(window);
  r->activity = true;
  r->pointer = r->point(x, y);
  r->platform.on_cursor(x, y);
}

void on_enter(GLFWwindow* window, int entered) {
  ImGui_ImplGlfw_CursorEnterCallback(window, entered);
  InputRecorder* r = recorder_of(window);
  r->activity = true;
  r->platform.on_enter(entered != 0);
}

void on_focus(GLFWwindow* window, int focused) {
  ImGui_ImplGlfw_WindowFocusCallback(window, focused);
  InputRecorder* r = recorder_of(window);
  r->activity = true;
  r->platform.on_focus(focused != 0);
}

void on_window_size(GLFWwindow* window, int width, int height) {
  InputRecorder* r = recorder_of(window);
  r->activity = true;
  r->platform.on_window_size(width, height);
}
void on_framebuffer_size(GLFWwindow* window, int width, int height) {
  InputRecorder* r = recorder_of(window);
  r->activity = true;
  r->platform.on_framebuffer_size(width, height);
}
void on_refresh(GLFWwindow* window) {
  InputRecorder* r = recorder_of(window);
  r->activity = true;
  r->exposed = true;
}

}  // namespace

double seconds_of(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(t.time_since_epoch()).count();
}

void record_input(GLFWwindow* window, InputRecorder& recorder) {
  glfwSetWindowUserPointer(window, &recorder);
  glfwSetKeyCallback(window, on_key);
  glfwSetCharCallback(window, on_char);
  glfwSetCharModsCallback(window, on_char_mods);
  glfwSetMouseButtonCallback(window, on_mouse_button);
  glfwSetScrollCallback(window, on_scroll);
  glfwSetCursorPosCallback(window, on_cursor);
  glfwSetCursorEnterCallback(window, on_enter);
  glfwSetWindowFocusCallback(window, on_focus);
  glfwSetWindowSizeCallback(window, on_window_size);
  glfwSetFramebufferSizeCallback(window, on_framebuffer_size);
  glfwSetWindowRefreshCallback(window, on_refresh);
}

}  // namespace morv_native::ui
