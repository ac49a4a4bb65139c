// Ids of the items that belong to one project or thread. The sidebar names
// several items of every row in every frame, so their ids are made without
// the heap: a window or popup name as a prefix and the uuid's text built in
// place ("##row-menu-67e55044-10b1-426f-9247-bb680e5fe0c8"), a button as a
// short label within the uuid's 16 bytes on ImGui's id stack (a shorter
// text to hash than the uuid's 36 characters).
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cstddef>

#include "morv_core/uuid.hpp"

namespace morv_native::ui {

class ItemId {
 public:
  static constexpr std::size_t kMaxPrefix = 24;

  template <std::size_t N>
  ItemId(const char (&prefix)[N], const morv_core::Uuid& uuid) {
    static_assert(N - 1 <= kMaxPrefix, "an item id prefix longer than the room kept for it");
    const std::array<char, 36> chars = uuid.to_chars();
    char* end = std::copy_n(prefix, N - 1, text_.data());
    end = std::copy(chars.begin(), chars.end(), end);
    *end = '\0';
  }

  const char* c_str() const { return text_.data(); }

 private:
  std::array<char, kMaxPrefix + 36 + 1> text_;
};

// ImGui::InvisibleButton with the id `label` within `scope`; the item's
// state (hovered, rectangle) can be asked for afterwards as usual.
inline bool invisible_button(const morv_core::Uuid& scope, const char* label, ImVec2 size) {
  // The bytes are hashed as data: as text, a "##" among them would restart
  // the hash.
  const auto& bytes = scope.bytes();
  ImGui::PushOverrideID(
      ImHashData(bytes.data(), bytes.size(), ImGui::GetCurrentWindow()->IDStack.back()));
  const bool clicked = ImGui::InvisibleButton(label, size);
  ImGui::PopID();
  return clicked;
}

// The id `invisible_button` gives the item `label` within `scope` in the
// current window, for asking about it before it is drawn.
inline ImGuiID item_id(const morv_core::Uuid& scope, const char* label) {
  const auto& bytes = scope.bytes();
  ImGui::PushOverrideID(
      ImHashData(bytes.data(), bytes.size(), ImGui::GetCurrentWindow()->IDStack.back()));
  const ImGuiID id = ImGui::GetID(label);
  ImGui::PopID();
  return id;
}

}  // namespace morv_native::ui
