// The agent picker: the popover, beside where it was asked for, in which
// the user chooses a thread's coding agent (three agent rows) and starts,
// resumes, restarts or stops it, or reveals its workspace. It draws from
// its inputs, made afresh each frame, and its own state, closes itself, and
// returns what the user chose for the application to carry out.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ui/context.hpp"
#include "views/agent_picker_state.hpp"

namespace morv_native {

// What the picker shows for its thread, made afresh each frame.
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

// The picker's height for `items` menu items: its margins, the heading, the
// agent rows and the separator, then one menu row per item.
float agent_picker_height(std::size_t items);

// Draws the picker while it is open. It closes on a click on its thread's
// current agent, on a chosen item (which it returns), on Escape, and on a
// click outside it after its first frame.
std::optional<AgentMenuAction> draw_agent_picker(const ui::Context& ctx, AgentPickerState& state,
                                                 const AgentPickerInputs& inputs);

}  // namespace morv_native
