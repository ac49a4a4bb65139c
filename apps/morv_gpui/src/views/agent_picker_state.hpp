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

struct AgentPickerState {
  std::optional<AgentPickerTarget> open;
  bool just_opened = false;  // its dismiss test is skipped once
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
