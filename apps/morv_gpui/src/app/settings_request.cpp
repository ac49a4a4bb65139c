#include "app/settings_request.hpp"

namespace morv_native {

std::atomic<bool> SETTINGS_REQUESTED{false};

void raise_settings_request() { SETTINGS_REQUESTED.store(true, std::memory_order_release); }

bool take_settings_request() {
  return SETTINGS_REQUESTED.exchange(false, std::memory_order_acq_rel);
}

void raise_settings_on_shortcut(const ui::FrameInput& input) {
  for (const auto& event : input.events) {
    const auto* key = std::get_if<ui::KeyEvent>(&event);
    if (key != nullptr && key->key == ui::key::Comma && !key->repeat &&
        (key->mods == ui::kCtrl || key->mods == ui::kSuper)) {
      raise_settings_request();
    }
  }
}

}  // namespace morv_native
