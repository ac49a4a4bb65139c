// The agent picker's items under its agent rows.
#include "views/agent_picker.hpp"

#include <gtest/gtest.h>

namespace morv_native {
namespace {

using morv_core::AgentKind;

std::string texts(const std::vector<PickerItem>& items) {
  std::string out;
  for (const auto& i : items) out += i.text + "|";
  return out;
}

TEST(AgentPicker, ItemsFollowTheCurrentAgentItsStateAndTheWorkspace) {
  const std::filesystem::path ws = "/r/wt";
  struct Case {
    const char* name;
    AgentPickerInputs state;
    const char* items;
  };
  const Case cases[] = {
      {"no agent", {std::nullopt, false, false, ws}, "Reveal in Finder|"},
      {"no agent, no path", {std::nullopt, false, false, std::nullopt}, ""},
      {"stopped", {AgentKind::Claude{}, false, false, ws}, "Start Claude Code|Reveal in Finder|"},
      {"saved", {AgentKind::Claude{}, false, true, ws}, "Resume Claude Code|Reveal in Finder|"},
      {"running",
       {AgentKind::Codex{}, true, false, ws},
       "Restart Codex|Stop Codex|Reveal in Finder|"},
      {"custom",
       {AgentKind::Custom{"my-agent --fast", {}}, false, false, ws},
       "Start my-agent --fast|Reveal in Finder|"},
  };
  for (const Case& c : cases) EXPECT_EQ(texts(picker_items(c.state)), c.items) << c.name;

  const auto running = picker_items({AgentKind::Codex{}, true, false, ws});
  const auto* restart = std::get_if<agent_menu::Restart>(&running[0].action);
  ASSERT_NE(restart, nullptr);
  EXPECT_EQ(restart->agent, AgentKind(AgentKind::Codex{}));
  EXPECT_TRUE(std::holds_alternative<agent_menu::Stop>(running[1].action));
  const auto* reveal = std::get_if<agent_menu::RevealInFinder>(&running[2].action);
  ASSERT_NE(reveal, nullptr);
  EXPECT_EQ(reveal->path, ws);
}

}  // namespace
}  // namespace morv_native
