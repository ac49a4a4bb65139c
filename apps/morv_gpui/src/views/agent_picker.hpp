// The agent picker's contents: the three agent rows, then the start,
// resume, restart or stop items and "Reveal in Finder".
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ui/context.hpp"
#include "views/agent_picker_state.hpp"

namespace morv_native {

struct AgentPickerInputs {
  std::optional<morv_core::AgentKind> current;
  bool live = false;           // the current agent runs
  bool saved_session = false;  // the current agent has a conversation to resume
  std::optional<std::filesystem::path> workspace;
};

struct PickerItem {
  std::string text;
  AgentMenuAction action;
};

// The menu items under the agent rows, in order.
std::vector<PickerItem> picker_items(const AgentPickerInputs& state);

// The picker's rows inside its area; a click sets `close` or `chosen`.
void agent_picker_body(const ui::Context& ctx, const AgentPickerInputs& state, bool& close,
                       std::optional<AgentMenuAction>& chosen);

}  // namespace morv_native
