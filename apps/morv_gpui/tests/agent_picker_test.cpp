// The agent picker: its items under the agent rows, its height, and in
// frames what it returns and when it closes itself.
#include "views/agent_picker.hpp"

#include <gtest/gtest.h>

#include "headless_ui.hpp"

namespace morv_native::testing {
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

// One 28-point row per item: 158 points without a remembered agent, 186
// for a stopped one and 214 for a running one.
TEST(AgentPicker, HeightFollowsTheItems) {
  const std::filesystem::path ws = "/r/wt";
  struct Case {
    AgentPickerInputs state;
    float height;
  };
  const Case cases[] = {
      {{std::nullopt, false, false, ws}, 158},
      {{AgentKind::Pi{}, false, true, ws}, 186},
      {{AgentKind::Pi{}, true, false, ws}, 214},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(agent_picker_height(picker_items(c.state).size()), c.height)
        << texts(picker_items(c.state));
  }
}

// Opened beside (100, 100), the picker's agent rows are 30 points tall;
// the Codex row, the second, takes in y 177.
TEST(AgentPicker, ReturnsTheChosenAgentAndClosesItself) {
  const ImVec2 codex_row(200, 177), outside(900, 600);
  const morv_core::ThreadId thread = morv_core::ThreadId::random();
  struct Case {
    const char* why;
    std::optional<AgentKind> current;
    std::vector<FrameScript> frames;  // after the opening frame
    bool open;                        // after the frames
    std::optional<AgentKind> chosen;
  };
  const std::vector<FrameScript> click_codex = {
      {.events = {press(codex_row)}, .mouse = codex_row, .mouse_down = true},
      {.events = {release(codex_row)}, .mouse = codex_row}};
  const Case cases[] = {
      {"another agent's row chooses it", AgentKind::Pi{}, click_codex, false, AgentKind::Codex{}},
      {"the current agent's row only closes", AgentKind::Codex{}, click_codex, false, std::nullopt},
      {"Escape closes",
       AgentKind::Pi{},
       {{.events = {key_press(ui::key::Escape)}}},
       false,
       std::nullopt},
      {"a click outside closes",
       std::nullopt,
       {{.events = {press(outside), release(outside)}, .mouse = outside}},
       false,
       std::nullopt},
      {"nothing keeps it open", AgentKind::Pi{}, {{}, {.mouse = codex_row}}, true, std::nullopt},
  };
  for (const Case& c : cases) {
    HeadlessViews views;
    AgentPickerState state;
    state.open(thread, ImVec2(100, 100));
    const AgentPickerInputs inputs{c.current, false, false, "/r/wt"};
    std::optional<AgentMenuAction> chosen;
    const auto frame = [&](const FrameScript& script) {
      views.frame(script, [&](const ui::Context& ctx) {
        if (auto got = draw_agent_picker(ctx, state, inputs)) chosen = got;
      });
    };
    // The click that opened it, outside it, does not close it.
    frame({.events = {press(outside), release(outside)}, .mouse = outside});
    ASSERT_TRUE(state.is_open()) << c.why;
    for (const FrameScript& script : c.frames) frame(script);
    EXPECT_EQ(state.is_open(), c.open) << c.why;
    const auto* choose = chosen ? std::get_if<agent_menu::ChooseAgent>(&*chosen) : nullptr;
    EXPECT_EQ(choose != nullptr, c.chosen.has_value()) << c.why;
    if (choose && c.chosen) {
      EXPECT_EQ(choose->agent, *c.chosen) << c.why;
    }
  }
}

}  // namespace
}  // namespace morv_native::testing
