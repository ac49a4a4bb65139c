#include "app/settings_request.hpp"

namespace morv_native {

void SettingsRequest::raise() { raised_.store(true, std::memory_order_release); }

bool SettingsRequest::take() { return raised_.exchange(false, std::memory_order_acq_rel); }

bool SettingsRequest::is_shortcut(const ui::KeyEvent& key) {
  return key.key == ui::key::Comma && !key.repeat &&
         (key.mods == ui::kCtrl || key.mods == ui::kSuper);
}

void SettingsRequest::raise_on_shortcut(const ui::FrameInput& input) {
  for (const auto& event : input.events) {
    const auto* key = std::get_if<ui::KeyEvent>(&event);
    if (key != nullptr && is_shortcut(*key)) raise();
  }
}

}  // namespace morv_native
