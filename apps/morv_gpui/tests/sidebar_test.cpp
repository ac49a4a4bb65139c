// The sidebar: which projects a search shows, the header badge and its
// share of the row; in frames with a recording `FakeViewRequests` the
// header, its menu, the search field, the rows' marks and "×" and the
// margins of the tooltips and of the row menu; and in whole frames of the
// app the toolbar and adding a project through the folder picker.
#include "views/sidebar.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "app_fixture.hpp"
#include "fake_view_requests.hpp"
#include "headless_ui.hpp"
#include "platform/folder_picker.hpp"
#include "ui/panels.hpp"
#include "views/palette.hpp"
#include "views/sidebar_rules.hpp"
#include "views/text_case.hpp"

namespace morv_native::testing {
namespace {

morv_core::ProjectSnapshot project_with(std::string name, morv_core::ProjectKind kind) {
  morv_core::ProjectSnapshot ps;
  ps.project.name = std::move(name);
  ps.project.kind = kind;
  return ps;
}

morv_core::AgentThread thread_titled(std::string title) {
  morv_core::AgentThread t;
  t.title = std::move(title);
  return t;
}

TEST(SidebarRules, FilterMatchesNamesDirectoriesBranchesAndTitlesInLowerCase) {
  morv_core::ProjectSnapshot rich = project_with("Émile Tools", morv_core::ProjectKind::Git);
  rich.worktrees.push_back({"/src/ÄRGER-fix", std::string("Feature/ÜBER"), false});
  rich.worktrees.push_back({"/src/detached", std::nullopt, false});
  rich.worktrees.push_back(
      {"/src/\xff"
       "bad",
       std::string("main"), false});
  rich.threads.push_back(thread_titled("Fix ΣΟΦΙΑ parser"));
  const morv_core::ProjectSnapshot plain = project_with("plain", morv_core::ProjectKind::Directory);

  struct Case {
    const char* typed;
    bool rich_shown;
    bool plain_shown;
  };
  const Case cases[] = {
      {"", true, true},
      {" ", true, false},  // only names and titles with a space
      {"ÉMILE", true, false},
      {"ärger-", true, false},
      {"feature/über", true, false},
      {"σοφια", true, false},
      {"detached", true, false},
      {"bad", false, false},  // a directory name that is not UTF-8 never matches
      {"PLAIN", false, true},
      {" plain", false, false},  // not trimmed
      {"zzz", false, false},
  };
  for (const Case& c : cases) {
    const std::string filter = unicode_lower(c.typed);
    EXPECT_EQ(project_matches(rich, filter), c.rich_shown) << c.typed;
    EXPECT_EQ(project_matches(plain, filter), c.plain_shown) << c.typed;
  }
}

TEST(SidebarRules, BadgeTextsAndTheirShareOfTheHeader) {
  morv_core::ProjectSnapshot git = project_with("g", morv_core::ProjectKind::Git);
  EXPECT_EQ(project_badge(git), "default origin/main");
  EXPECT_EQ(default_base_label(git.project), "origin/main");
  git.project.quick_base = "upstream/dev";
  EXPECT_EQ(project_badge(git), "default upstream/dev");

  morv_core::ProjectSnapshot dir = project_with("d", morv_core::ProjectKind::Directory);
  const char* expected[] = {"0 threads", "1 thread", "2 threads"};
  for (const char* text : expected) {
    EXPECT_EQ(project_badge(dir), text);
    dir.threads.push_back(thread_titled("t"));
  }

  struct Case {
    float space, title, badge, share;
  };
  const Case cases[] = {
      {200, 100, 100, 100},  // both fit exactly
      {200, 150, 100, 92},   // the badge keeps at most 46 %
      {200, 150, 40, 40},    // a short badge keeps its width
      {0, 10, 10, 0},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(badge_share(c.space, c.title, c.badge), c.share) << c.title << "+" << c.badge;
}

class FakePicker final : public FolderPicker {
 public:
  explicit FakePicker(std::expected<std::optional<std::filesystem::path>, std::string> answer)
      : answer_(std::move(answer)) {}
  std::expected<std::optional<std::filesystem::path>, std::string> choose_folder(
      const std::string& title) override {
    titles.push_back(title);
    return answer_;
  }
  std::vector<std::string> titles;

 private:
  std::expected<std::optional<std::filesystem::path>, std::string> answer_;
};

// The sidebar drawn as the frame draws it (298 points down the window's left
// edge) from a snapshot a test makes, asking a recording `FakeViewRequests`
// instead of an application.
struct SidebarFixture {
  HeadlessViews views;
  FakeViewRequests requests;
  SidebarState state;
  morv_core::RuntimeSnapshot snapshot;
  TurnActivities activities;

  // Directory projects, each with one thread, as `project add` leaves them.
  explicit SidebarFixture(int projects = 0) {
    for (int i = 0; i < projects; ++i) {
      morv_core::ProjectSnapshot ps =
          project_with("stored-" + std::to_string(i), morv_core::ProjectKind::Directory);
      ps.project.id = morv_core::ProjectId::random();
      morv_core::AgentThread thread = thread_titled("stored-" + std::to_string(i));
      thread.id = morv_core::ThreadId::random();
      ps.threads.push_back(thread);
      snapshot.projects.push_back(std::move(ps));
    }
  }

  void frame(const FrameScript& script = {}) {
    views.frame(script, [&](const ui::Context& ctx) {
      ui::Panels panels(ctx.screen_rect(), colour::kBorder);
      const std::string filter = unicode_lower(state.project_filter);
      panels.left("##sidebar", 298, colour::kWindowBackground, [&](const ImRect& rect) {
        draw_sidebar(ctx, rect, {state, snapshot, filter, activities, requests});
      });
    });
  }
};

template <class Fixture>
void click(Fixture& f, ImVec2 at, std::vector<ui::InputEvent> extra = {}) {
  f.frame({.events = {press(at)}, .mouse = at, .mouse_down = true});
  std::vector<ui::InputEvent> events = {release(at)};
  events.insert(events.end(), extra.begin(), extra.end());
  f.frame({.events = events, .mouse = at});
}

// Two directory projects of one thread each: headers at y 32..64 and
// 103..135 (a header and its row, then 5 + 1 + 5 points of separator);
// their "…" buttons at x 280.
const ImVec2 kMenuA(280, 48), kMenuB(280, 119), kHeaderA(60, 48);

TEST(Sidebar, HeaderClicksFoldAndTheMenuFollowsItsButtons) {
  SidebarFixture f(2);
  f.frame();
  const morv_core::ProjectId a = f.snapshot.projects[0].project.id;
  const morv_core::ProjectId b = f.snapshot.projects[1].project.id;

  // B's menu opens below its header, clear of A's button.
  click(f, kMenuB);
  EXPECT_EQ(f.state.project_menu, b);
  EXPECT_TRUE(f.state.collapsed_projects.empty()) << "a button click is not a header click";
  click(f, kMenuA);
  EXPECT_EQ(f.state.project_menu, a) << "another project's button moves the menu";
  click(f, kMenuA);
  EXPECT_EQ(f.state.project_menu, std::nullopt);

  click(f, kMenuA);
  click(f, ImVec2(130, 74));  // the menu's caption
  EXPECT_EQ(f.state.project_menu, a) << "a click inside the menu on no item keeps it";
  f.frame({.events = {key_press(ui::key::Escape)}, .mouse = ImVec2(600, 300)});
  EXPECT_EQ(f.state.project_menu, std::nullopt);

  click(f, kMenuA);
  click(f, kHeaderA);
  EXPECT_TRUE(f.state.collapsed_projects.contains(a));
  EXPECT_EQ(f.state.project_menu, std::nullopt) << "a header click closes the menu";
  click(f, kHeaderA);
  EXPECT_FALSE(f.state.collapsed_projects.contains(a));
  EXPECT_TRUE(f.requests.requests.empty()) << "folding and the menu ask nothing";
}

// The search field in the sidebar's top strip (above its rule at y 31)
// is drawn with no frame: nothing of the border colour but that rule,
// whether the field is idle, hovered or being typed in.
TEST(Sidebar, SearchFieldHasNoFrame) {
  SidebarFixture f;
  const ImVec2 field(200, 16);
  const struct {
    const char* why;
    std::function<void()> frame;
  } cases[] = {
      {"idle", [&] { f.frame(); }},
      {"hovered", [&] { f.frame({.mouse = field}); }},
      {"being typed in", [&] { click(f, field); }},
  };
  const ImU32 border = ui::to_imgui(ui::hex(0x2A2F36)) & ~IM_COL32_A_MASK;
  for (const auto& c : cases) {
    c.frame();
    const ImDrawList* list = draw_list_of("##sidebar");
    ASSERT_NE(list, nullptr);
    int framed = 0;
    for (const ImDrawVert& v : list->VtxBuffer)
      framed += (v.col & ~IM_COL32_A_MASK) == border && v.pos.y < 30 && v.pos.x < 297;
    EXPECT_EQ(framed, 0) << c.why;
  }
  EXPECT_NE(ImGui::GetActiveID(), 0u) << "the field took the click";
}

// A directory project's thread row lies at y 64..92; hovered, it shows its
// "×" centred 16 points in from its right end.
TEST(Sidebar, TheRowsCrossRemovesTheThreadWhetherClickedQuicklyOrHeld) {
  const ImVec2 cross(298 - 16, 64 + 14);
  struct Case {
    const char* why;
    std::vector<FrameScript> frames;
  };
  const Case cases[] = {
      {"a quick click: the press and release in one poll",
       {{.events = {press(cross), release(cross)}, .mouse = cross, .mouse_down = true},
        {.mouse = cross}}},
      {"a held click",
       {{.events = {press(cross)}, .mouse = cross, .mouse_down = true},
        {.mouse = cross, .mouse_down = true},
        {.mouse = cross, .mouse_down = true},
        {.events = {release(cross)}, .mouse = cross}}},
  };
  for (const Case& c : cases) {
    SidebarFixture f(1);
    f.frame();
    f.frame({.mouse = cross});
    for (const FrameScript& frame : c.frames) f.frame(frame);
    EXPECT_EQ(f.requests.requests,
              std::vector<std::string>{"remove_directory_thread " +
                                       f.snapshot.projects[0].threads[0].id.to_string()})
        << c.why << ": and the thread is not opened";
  }
}

// The window of the sidebar's scrolling project list, as last drawn.
const ImDrawList* project_list() {
  for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
    if (std::string_view(w->Name).find("##project-list") != std::string_view::npos && w->Active)
      return w->DrawList;
  }
  return nullptr;
}

// A row shows its running session's turn as the frame read it: the finished
// and failed marks carry their status colours, a working or idle one none.
TEST(Sidebar, TheRowsMarkShowsTheTurnTheFrameRead) {
  const ImU32 green = ui::to_imgui(ui::hex(0x6BBF7A)), red = ui::to_imgui(ui::hex(0xE06C75));
  struct Case {
    const char* why;
    std::optional<morv_pty::TurnActivity> activity;
    bool green, red;
  };
  const Case cases[] = {
      {"no reading: the session is gone from the terminal layer", std::nullopt, false, false},
      {"working", morv_pty::TurnActivity::Working, false, false},
      {"finished", morv_pty::TurnActivity::Finished, true, false},
      {"failed", morv_pty::TurnActivity::Failed, false, true},
  };
  for (const Case& c : cases) {
    SidebarFixture f(1);
    morv_core::ProjectSnapshot& ps = f.snapshot.projects[0];
    morv_core::TermSession session;
    session.session_id = morv_core::SessionId::random();
    session.thread_id = ps.threads[0].id;
    session.agent = morv_core::AgentKind::Codex{};
    session.status = morv_core::SessionStatus::Running{};
    ps.sessions.push_back(session);
    f.activities.add(session.session_id, c.activity);
    f.frame();
    EXPECT_EQ(bounds_of_colour(project_list(), green).has_value(), c.green) << c.why;
    EXPECT_EQ(bounds_of_colour(project_list(), red).has_value(), c.red) << c.why;
  }
}

// The tooltips and the row's menu opened from inside the sidebar keep
// their text clear of their frame, as the toolkit draws them elsewhere.
TEST(Sidebar, TooltipsAndTheRowMenuKeepTheirTextInsideTheirFrame) {
  const ImVec2 row(100, 64 + 14), add(256, 48);
  struct Case {
    const char* why;
    ImGuiWindowFlags kind;
    std::vector<FrameScript> frames;
  };
  const Case cases[] = {
      {"the row's tooltip", ImGuiWindowFlags_Tooltip, {{.mouse = row}, {.mouse = row}}},
      {"the add button's tooltip", ImGuiWindowFlags_Tooltip, {{.mouse = add}, {.mouse = add}}},
      {"the row's menu",
       ImGuiWindowFlags_Popup,
       {{.mouse = row},
        {.mouse = row, .secondary_down = true},
        {.mouse = row},
        {.mouse = row},
        {.mouse = row}}},
  };
  for (const Case& c : cases) {
    SidebarFixture f(1);
    f.frame();
    for (const FrameScript& frame : c.frames) f.frame(frame);
    const ImGuiWindow* shown = shown_overlay(c.kind);
    ASSERT_NE(shown, nullptr) << c.why;
    EXPECT_GE(inset_of_colour(*shown, ui::to_imgui(colour::kMenuText)), 4.0f) << c.why;
  }
}

TEST(Sidebar, ToolbarHidesTheSidebarAndTheBottomBarCopyShowsIt) {
  AppFixture f;
  f.frame();
  click(f, ImVec2(18, 704));
  EXPECT_TRUE(sidebar_state(f.app()).hidden);
  f.frame();
  click(f, ImVec2(18, 704));
  EXPECT_FALSE(sidebar_state(f.app()).hidden);
}

TEST(Sidebar, AddProjectAsksThePickerAndQueuesOnlyAChosenFolder) {
  AppFixture f({.stored_projects = 2});
  f.finish_pending();
  f.frame();
  const ImVec2 add_button(280, 704);

  auto* cancel = new FakePicker(std::optional<std::filesystem::path>{});
  use_folder_picker(f.app(), std::unique_ptr<FolderPicker>(cancel));
  click(f, add_button);
  EXPECT_EQ(cancel->titles, std::vector<std::string>{"Add project directory"});
  EXPECT_TRUE(pending_actions(f.app()).empty());
  modal_state(f.app()).shown = ModalKind::settings();
  f.app().add_project_from_picker();
  EXPECT_EQ(modal_state(f.app()).shown, ModalKind::settings())
      << "a cancelled picker changes nothing";
  EXPECT_TRUE(pending_actions(f.app()).empty());
  modal_state(f.app()).shown = ModalKind::closed();

  use_folder_picker(f.app(), std::make_unique<FakePicker>(
                                 std::unexpected(std::string("No such file or directory"))));
  click(f, add_button);
  EXPECT_EQ(toast_text(f.app()), "Add failed: No such file or directory");
  EXPECT_TRUE(pending_actions(f.app()).empty());

  use_folder_picker(f.app(), std::make_unique<FakePicker>(
                                 std::optional<std::filesystem::path>(f.make_dir("chosen"))));
  click(f, add_button);
  EXPECT_EQ(modal_state(f.app()).shown, ModalKind::closed());
  ASSERT_EQ(pending_actions(f.app()).size(), 1u);
  const auto* adding =
      std::get_if<pending::AddingProject>(&pending_actions(f.app()).begin()->second);
  ASSERT_NE(adding, nullptr);
  EXPECT_EQ(adding->count_before, 2u);
  f.finish_pending();
  EXPECT_EQ(f.runtime().snapshot().projects.size(), 3u);
}

}  // namespace
}  // namespace morv_native::testing
