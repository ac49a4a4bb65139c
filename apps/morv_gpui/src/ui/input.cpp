#include "ui/input.hpp"

#include <cmath>

namespace morv_native::ui {

bool FrameInput::key_pressed(int k) const {
  for (const auto& e : events) {
    if (const auto* key_event = std::get_if<KeyEvent>(&e); key_event && key_event->key == k) {
      return true;
    }
  }
  return false;
}

bool FrameInput::key_pressed_with(int k, std::uint8_t mods) const {
  for (const auto& e : events) {
    if (const auto* key_event = std::get_if<KeyEvent>(&e);
        key_event && key_event->key == k && key_event->mods == mods) {
      return true;
    }
  }
  return false;
}

std::optional<ImVec2> FrameInput::primary_click() const {
  std::optional<ImVec2> at;
  for (const auto& e : events) {
    if (const auto* p = std::get_if<PointerEvent>(&e);
        p && p->button == PointerButton::Primary && !p->pressed) {
      at = p->pos;
    }
  }
  return at;
}

bool FrameInput::primary_double_click() const {
  for (const auto& e : events) {
    if (const auto* p = std::get_if<PointerEvent>(&e);
        p && p->button == PointerButton::Primary && !p->pressed && p->double_click) {
      return true;
    }
  }
  return false;
}

bool DoubleClickTracker::on_pointer(PointerButton button, bool pressed, ImVec2 pos, double time) {
  if (button != PointerButton::Primary) return false;
  if (pressed) {
    const float dx = pos.x - last_press_pos_.x;
    const float dy = pos.y - last_press_pos_.y;
    second_press_ = !second_press_ && last_press_time_ >= 0.0 &&
                    time - last_press_time_ <= max_interval &&
                    std::sqrt(dx * dx + dy * dy) <= max_distance;
    last_press_time_ = time;
    last_press_pos_ = pos;
    return false;
  }
  const bool completes = second_press_;
  if (completes) {
    // A third click starts a new pair.
    second_press_ = false;
    last_press_time_ = -1.0;
  }
  return completes;
}

}  // namespace morv_native::ui
