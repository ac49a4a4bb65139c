// The agent picker's state between frames (the thread it serves and where
// it opened) and what it can deliver for the application to carry out.
#pragma once

#include <imgui.h>

#include <filesystem>
#include <optional>
#include <variant>

#include "morv_core/agent_kind.hpp"
#include "morv_core/ids.hpp"

namespace morv_native {

struct AgentPickerTarget {
  morv_core::ThreadId thread;
  ImVec2 anchor;
};

// The picker draws from it and closes itself (agent_picker.hpp); the
// application opens and closes it through the operations below.
struct AgentPickerState {
  std::optional<AgentPickerTarget> target;  // none while closed
  bool just_opened = false;                 // its dismiss test is skipped once

  void open(const morv_core::ThreadId& thread, ImVec2 anchor) {
    target = AgentPickerTarget{thread, anchor};
    just_opened = true;
  }
  void close() { target.reset(); }
  bool is_open() const { return target.has_value(); }
  bool is_open_for(const morv_core::ThreadId& thread) const {
    return target && target->thread == thread;
  }
};

namespace agent_menu {
struct ChooseAgent {
  morv_core::AgentKind agent;
};
struct StartOrResume {
  morv_core::AgentKind agent;
};
struct Restart {
  morv_core::AgentKind agent;
};
struct Stop {};
struct RevealInFinder {
  std::filesystem::path path;
};
}  // namespace agent_menu
using AgentMenuAction =
    std::variant<agent_menu::ChooseAgent, agent_menu::StartOrResume, agent_menu::Restart,
                 agent_menu::Stop, agent_menu::RevealInFinder>;

}  // namespace morv_native
