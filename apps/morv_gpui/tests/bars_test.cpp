// What the bars say: the title bar's breadcrumb and the Changes tab; and,
// drawn with a recording `FakeViewRequests`, the bottom bar's order and what
// its Changes tab asks for.
#include "views/bars.hpp"

#include <gtest/gtest.h>

#include <map>

#include "fake_view_requests.hpp"
#include "headless_ui.hpp"

namespace morv_native::testing {
namespace {

std::string joined(const std::vector<TitlePiece>& pieces) {
  std::string out;
  for (const auto& p : pieces) out += (p.branch_glyph ? "[branch]" : "") + p.text + "|";
  return out;
}

TEST(Bars, TitleBreadcrumbByProjectsAndSelection) {
  ThreadHeader git{"morv", "fix parser", "no branch", true, "/r/fix"};
  ThreadHeader dir{"notes", "draft", "no branch", false, "/n"};
  struct Case {
    std::optional<ThreadHeader> header;
    bool has_projects;
    const char* text;
  };
  const Case cases[] = {
      {std::nullopt, false, "Morv|·|add a project|"},
      {std::nullopt, true, "Morv|·|select a thread|"},
      {git, true, "morv|↗|fix parser|/|[branch]no branch|"},
      {dir, true, "notes|↗|draft|/|directory|"},
  };
  for (const Case& c : cases) EXPECT_EQ(joined(title_pieces(c.header, c.has_projects)), c.text);
}

TEST(Bars, ChangesTabCountsOnlyThisWorktreesListedFiles) {
  ChangesViewState changes;
  EXPECT_EQ(changes_tab_label(changes, "/r/a"), "Changes");
  changes.worktree = "/r//a/";
  changes.files.resize(3);
  EXPECT_EQ(changes_tab_label(changes, "/r/a"), "Changes 3");
  EXPECT_EQ(changes_tab_label(changes, "/r/b"), "Changes") << "another thread's worktree";
  changes.files.clear();
  EXPECT_EQ(changes_tab_label(changes, "/r/a"), "Changes");
}

// The bottom bar's right end, from the right: the Changes tab, the Agent
// tab, then the agent button; a directory thread has only the button. The
// pointer sweeps the bar from its right end and names what it finds.
TEST(Bars, BottomBarEndsWithTheChangesTabThenAgentThenTheAgentButton) {
  HeadlessViews views;
  FakeViewRequests requests;
  TitleBarState title;
  SidebarState sidebar;
  ChangesViewState changes;
  AgentPickerState picker;
  morv_core::RuntimeSnapshot snapshot;
  snapshot.selection.thread_id = morv_core::ThreadId::random();
  const std::optional<std::string> no_chip;
  const std::optional<morv_core::AgentKind> no_agent;
  const ImRect bar(ImVec2(298, 688), ImVec2(1080, 720));
  const auto draw = [&](const std::optional<ThreadHeader>& header, ImVec2 mouse, bool down) {
    std::string found;
    views.frame({.mouse = mouse, .mouse_down = down}, [&](const ui::Context& ctx) {
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(ImVec2(1080, 720));
      ImGui::Begin("##bar", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
      draw_bottom_bar(ctx, bar,
                      BarInputs{snapshot, header, no_chip, no_chip, no_agent, title, sidebar,
                                changes, picker, requests});
      const std::map<ImGuiID, std::string> names{{ImGui::GetID("Changes"), "Changes"},
                                                 {ImGui::GetID("Agent"), "Agent"},
                                                 {ImGui::GetID("##agent-button"), "agent button"}};
      const auto hovered = names.find(ImGui::GetHoveredID());
      ImGui::End();
      if (hovered != names.end()) found = hovered->second;
    });
    return found;
  };
  const auto sweep = [&](const std::optional<ThreadHeader>& header) {
    std::vector<std::string> seen;
    for (float x = bar.Max.x - 1; x > bar.Max.x - 400; x -= 1) {
      const std::string name = draw(header, ImVec2(x, bar.GetCenter().y), false);
      if (!name.empty() && (seen.empty() || seen.back() != name)) seen.push_back(name);
    }
    return seen;
  };
  const ThreadHeader git{"p", "t", "main", true, "/r/a"};
  const ThreadHeader directory{"p", "t", "no branch", false, "/r/d"};
  EXPECT_EQ(sweep(git), (std::vector<std::string>{"Changes", "Agent", "agent button"}));
  EXPECT_EQ(sweep(directory), (std::vector<std::string>{"agent button"}));

  // Ten points in from the bar's right end lies the Changes tab.
  const ImVec2 tab(bar.Max.x - 10 - 4, bar.GetCenter().y);
  draw(git, tab, true);
  draw(git, tab, false);
  EXPECT_EQ(requests.requests, std::vector<std::string>{"open_diff_view /r/a"})
      << "the Changes view of the thread's worktree, and no agent picker";
}

}  // namespace
}  // namespace morv_native::testing
