// The terminal pane in whole frames, over a live session running `cat` (the
// pseudo-terminal echoes what it is sent): sizing, focus, input.
#include "terminal/terminal_pane.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app_fixture.hpp"
#include "morv_runtime/runtime_testing.hpp"
#include "morv_testing/eventually.hpp"
#include "morv_testing/snapshot_text.hpp"
#include "terminal/terminal_paint.hpp"
#include "ui/draw_layers.hpp"
#include "ui/frame_damage.hpp"

namespace morv_native::testing {
namespace {

using morv_core::SessionId;

using morv_testing::snapshot_text;

class TerminalPaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(f.runtime().pty()->spawn(session, "cat", {}, f.dir().string(), {}, 80, 24));
    morv_runtime::testing::select_session(f.runtime(), session);
  }
  void TearDown() override { (void)f.runtime().pty()->kill(session); }

  // Frames until the screen shows `text` (fails after 10 s).
  bool wait_for_screen(const std::string& text) {
    return morv_testing::eventually([&] {
      f.frame();
      const auto s = f.runtime().pty()->terminal_snapshot(session);
      return s && snapshot_text(*s).find(text) != std::string::npos;
    });
  }

  AppFixture f;
  SessionId session = SessionId::random();
};

TEST_F(TerminalPaneTest, SizesTheTerminalToTheCentralArea) {
  f.frame();
  const auto s = f.runtime().pty()->terminal_snapshot(session);
  ASSERT_TRUE(s);
  // The central area is 782 x 656 points; the grid is what fits inside the
  // margins, in the terminal font's cells.
  ImFont* font = f.fonts.get(ui::Family::Terminal, 12);
  const CellMetrics m = cell_metrics(font);
  const GridSize want = terminal_grid_size(ImVec2(782 - 20, 656 - 16), m);
  EXPECT_EQ(s->cols, want.cols);
  EXPECT_EQ(s->rows, want.rows);
  EXPECT_GT(want.cols, 20);
  EXPECT_LT(want.cols, 240);
}

TEST_F(TerminalPaneTest, KeysReachTheAgentOnlyWhileThePaneHasFocus) {
  f.frame();
  f.frame(
      {.events = {ui::TextEvent{"nofocus"}, key_press(ui::key::Enter)}, .mouse = ImVec2(600, 300)});
  const ImVec2 inside(600, 300);
  f.frame({.events = {press(inside)}, .mouse = inside, .mouse_down = true});
  f.frame({.events = {release(inside), ui::TextEvent{"hello"}, key_press(ui::key::Enter)},
           .mouse = inside});
  ASSERT_TRUE(wait_for_screen("hello"));
  const auto s = f.runtime().pty()->terminal_snapshot(session);
  EXPECT_EQ(snapshot_text(*s).find("nofocus"), std::string::npos);

  // A click elsewhere (the sidebar) takes focus away.
  const ImVec2 sidebar(100, 300);
  f.frame({.events = {press(sidebar)}, .mouse = sidebar, .mouse_down = true});
  f.frame({.events = {release(sidebar), ui::TextEvent{"lost"}, key_press(ui::key::Enter)},
           .mouse = sidebar});
  f.frame({.events = {ui::TextEvent{"marker"}}, .mouse = sidebar});
  terminal_state(f.app()).request_focus(session);
  f.frame({.events = {ui::TextEvent{"back"}, key_press(ui::key::Enter)}, .mouse = sidebar});
  ASSERT_TRUE(wait_for_screen("back"));
  EXPECT_EQ(snapshot_text(*f.runtime().pty()->terminal_snapshot(session)).find("lost"),
            std::string::npos);
  EXPECT_FALSE(terminal_state(f.app()).focus_request) << "a request ends once the pane has focus";
}

// Keys that come between frames go out before the next frame is built, to
// the pane that held the keyboard when the last one ended, and are taken
// out of the frame's input so that it sends them no second time. Anything
// else in the batch, or a pane that lost the keyboard, leaves them all to
// the frame.
TEST_F(TerminalPaneTest, KeysBetweenFramesGoAheadOnlyToThePaneThatHeldTheKeyboard) {
  const ImVec2 inside(600, 300);
  const auto ahead = [&](std::vector<ui::InputEvent> events) {
    const bool sent = f.app().send_input_ahead(events);
    EXPECT_EQ(events.empty(), sent) << "what went ahead leaves the frame's input, and only that";
    return sent;
  };
  f.frame();
  EXPECT_FALSE(ahead({ui::TextEvent{"unfocused"}}));

  f.frame({.events = {press(inside)}, .mouse = inside, .mouse_down = true});
  f.frame({.events = {release(inside)}, .mouse = inside});
  struct Case {
    const char* why;
    std::vector<ui::InputEvent> events;
  };
  const Case left_to_the_frame[] = {
      {"a click may take the keyboard", {ui::TextEvent{"a"}, press(ImVec2(100, 300))}},
      {"a wheel turn", {ui::TextEvent{"a"}, ui::ScrollEvent{ImVec2(0, 1), inside}}},
      {"the Settings shortcut opens a cover", {key_press(ui::key::Comma, ui::kCtrl)}},
      {"nothing typed (Shift alone, as GLFW numbers it)", {key_press(340, ui::kShift)}},
  };
  for (const Case& c : left_to_the_frame) EXPECT_FALSE(ahead(c.events)) << c.why;

  ASSERT_TRUE(ahead({ui::TextEvent{"ahead"}, key_press(ui::key::Enter)}));
  // The agent's answer comes without a frame.
  ASSERT_TRUE(morv_testing::eventually([&] {
    const auto s = f.runtime().pty()->terminal_snapshot(session);
    return s && snapshot_text(*s).find("ahead") != std::string::npos;
  }));
  f.frame({.mouse = inside});
  f.frame({.events = {ui::TextEvent{"next"}, key_press(ui::key::Enter)}, .mouse = inside});
  ASSERT_TRUE(wait_for_screen("next"));
  // Once sent, the line shows twice: the terminal's echo, then cat's copy.
  const std::string text = snapshot_text(*f.runtime().pty()->terminal_snapshot(session));
  std::size_t shown = 0;
  for (std::size_t at = text.find("ahead"); at != std::string::npos;
       at = text.find("ahead", at + 1))
    ++shown;
  EXPECT_EQ(shown, 2u) << text;

  // Opened over the pane, the Settings form keeps the keys from it.
  settings_request(f.app()).raise();
  f.frame({.mouse = inside});
  ASSERT_TRUE(modal_state(f.app()).shown.is_open());
  EXPECT_FALSE(ahead({ui::TextEvent{"covered"}}));
}

// The echo of keys sent ahead is shown before the next frame is built: the
// cells alone are painted again and put into the last frame, which then
// differs from what is shown only there; the frame built next draws just
// what is already shown.
TEST_F(TerminalPaneTest, TheEchoOfKeysSentAheadIsShownWithTheLastFrameAndTheNextDrawsTheSame) {
  const ImVec2 inside(600, 300);
  EXPECT_FALSE(f.app().repaint_layers()) << "no frame painted the cells yet";
  f.frame();
  f.frame({.events = {press(inside)}, .mouse = inside, .mouse_down = true});
  f.frame({.events = {release(inside)}, .mouse = inside});
  ASSERT_EQ(f.app().layers().size(), 1u);

  ui::ComposedDraw composed;
  ui::FrameDamage damage;
  const auto shown = [&] {
    const ImDrawData& draw = composed.compose(*ImGui::GetDrawData(), f.app().layers());
    return damage.next(draw, static_cast<int>(draw.DisplaySize.x * draw.FramebufferScale.x),
                       static_cast<int>(draw.DisplaySize.y * draw.FramebufferScale.y), false);
  };
  (void)shown();

  std::vector<ui::InputEvent> typed{ui::TextEvent{"echoed"}};
  ASSERT_TRUE(f.app().send_input_ahead(typed));
  ASSERT_TRUE(morv_testing::eventually([&] {
    const auto s = f.runtime().pty()->terminal_snapshot(session);
    return s && snapshot_text(*s).find("echoed") != std::string::npos;
  }));
  ASSERT_TRUE(f.app().repaint_layers());
  const ui::FrameDamage::Plan early = shown();
  ASSERT_EQ(early.kind, ui::FrameDamage::Kind::Region);
  for (const ui::PixelRect& rect : early.rects) {
    EXPECT_GE(rect.x0, 298) << "within the central area, right of the sidebar";
    EXPECT_GE(rect.y0, 32) << "under the title bar";
  }

  f.frame({.mouse = inside});
  EXPECT_EQ(shown().kind, ui::FrameDamage::Kind::Unchanged);

  // A frame that shows no terminal leaves none to paint again.
  morv_runtime::testing::select_session(f.runtime(), std::nullopt);
  f.frame({.mouse = inside});
  EXPECT_TRUE(f.app().layers().empty());
  EXPECT_FALSE(f.app().repaint_layers());
}

// Whatever covers the pane (the project menu, the agent picker, a modal
// form, the row's context menu) takes the keyboard while it is open, even
// one opened with a click elsewhere. Closing it with a click on the pane
// gives the pane the keyboard; Escape gives it back when the pane had it.
class CoveredPaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    f.finish_pending();
    ASSERT_TRUE(f.runtime().pty()->spawn(session, "cat", {}, f.dir().string(), {}, 80, 24));
    morv_runtime::testing::select_session(f.runtime(), session);
    f.frame();
    thread = f.runtime().snapshot().projects.at(0).threads.at(0).id;
  }
  void TearDown() override { (void)f.runtime().pty()->kill(session); }

  // `on_release` runs between the press and the release, as a widget that
  // opens something on a click does.
  void click(
      ImVec2 at, const std::function<void()>& on_release = [] {}) {
    f.frame({.events = {press(at)}, .mouse = at, .mouse_down = true});
    on_release();
    f.frame({.events = {release(at)}, .mouse = at});
  }
  void right_click(ImVec2 at) {
    f.frame({.events = {ui::PointerEvent{ui::PointerButton::Secondary, true, at}},
             .mouse = at,
             .secondary_down = true});
    f.frame({.events = {ui::PointerEvent{ui::PointerButton::Secondary, false, at}}, .mouse = at});
  }
  bool covered() {
    return sidebar_state(f.app()).project_menu || picker_state(f.app()).target ||
           modal_state(f.app()).shown.is_open() ||
           ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId);
  }
  // Types `text` (and Enter) with the pointer away from everything; true
  // once the agent echoed it.
  bool typed_reaches(const std::string& text) {
    f.frame(
        {.events = {ui::TextEvent{text}, key_press(ui::key::Enter)}, .mouse = ImVec2(600, 650)});
    return morv_testing::eventually([&] {
      f.frame({.mouse = ImVec2(600, 650)});
      const auto s = f.runtime().pty()->terminal_snapshot(session);
      return s && snapshot_text(*s).find(text) != std::string::npos;
    });
  }

  AppFixture f{{.stored_projects = 1}};
  SessionId session = SessionId::random();
  morv_core::ThreadId thread;
};

TEST_F(CoveredPaneTest, AClickOnThePaneOrEscapeClosingACoverGivesItTheKeyboard) {
  const ImVec2 pane(600, 300), sidebar_blank(100, 400);
  struct Case {
    const char* why;
    std::function<void()> open;  // as a user opens it: with the mouse
    ImVec2 pane_click;           // a point of the pane the cover leaves free
  };
  const Case cases[] = {
      {"the project menu", [&] { click(ImVec2(280, 48)); }, pane},
      {"the agent picker",
       [&] {
         click(ImVec2(500, 704), [&] {
           picker_state(f.app()).target = AgentPickerTarget{thread, ImVec2(700, 400)};
           picker_state(f.app()).just_opened = true;
         });
       },
       ImVec2(400, 200)},
      {"the New worktree form",
       [&] {
         click(sidebar_blank, [&] {
           f.app().open_modal_at(
               ModalKind::of(ModalForm::NewWorktree, morv_core::ProjectId::random()),
               ImVec2(300, 100));
         });
       },
       ImVec2(900, 600)},
      {"the row's context menu", [&] { right_click(ImVec2(150, 78)); }, pane},
  };
  int n = 0;
  for (const Case& c : cases) {
    for (const bool by_escape : {false, true}) {
      const std::string why = std::string(c.why) + (by_escape ? ", Escape" : ", a click");
      click(pane);
      c.open();
      ASSERT_TRUE(covered()) << why;
      if (by_escape) {
        f.frame({.events = {key_press(ui::key::Escape)}, .mouse = ImVec2(600, 650)});
      } else {
        click(c.pane_click);
      }
      f.frame();
      ASSERT_FALSE(covered()) << why;
      EXPECT_TRUE(typed_reaches("typed" + std::to_string(++n))) << why;
    }
  }
  // The terminal echoes an ESC as "^[": the Escape that closed a cover was
  // the cover's, even one that closed before the pane was drawn.
  EXPECT_EQ(snapshot_text(*f.runtime().pty()->terminal_snapshot(session)).find("^["),
            std::string::npos);
}

// Escape gives the keyboard back only to a pane that had it.
TEST_F(CoveredPaneTest, EscapeGivesNoKeyboardToAPaneThatHadNone) {
  click(ImVec2(100, 400));
  click(ImVec2(280, 48));
  ASSERT_TRUE(covered());
  f.frame({.events = {key_press(ui::key::Escape)}, .mouse = ImVec2(600, 650)});
  f.frame();
  ASSERT_FALSE(covered());
  f.frame({.events = {ui::TextEvent{"lost"}, key_press(ui::key::Enter)}});
  click(ImVec2(600, 300));
  ASSERT_TRUE(typed_reaches("found"));
  EXPECT_EQ(snapshot_text(*f.runtime().pty()->terminal_snapshot(session)).find("lost"),
            std::string::npos);
}

TEST(TerminalFocusRequest, WaitsItsFramesOutAndLeavesOtherSessionsAlone) {
  const SessionId mine = SessionId::random();
  const SessionId other = SessionId::random();
  struct Case {
    const char* name;
    bool for_mine;
    std::uint8_t frames;
    bool focused;
    bool kept;
    std::uint8_t frames_after;
    bool retry;
  };
  const Case cases[] = {
      {"focused ends it", true, 12, true, false, 12, false},
      {"unfocused counts down", true, 12, false, true, 11, true},
      {"two frames left still waits", true, 2, false, true, 1, true},
      {"the last frame ends it", true, 1, false, false, 0, false},
      {"zero frames ends it", true, 0, false, false, 0, false},
      {"another session's request stays", false, 12, false, true, 12, false},
      {"another session's request stays when focused", false, 12, true, true, 12, false},
  };
  for (const Case& c : cases) {
    TerminalPaneState state;
    state.focus_request = c.for_mine ? mine : other;
    state.focus_frames = c.frames;
    const bool retry = advance_focus_request(state, mine, c.focused);
    EXPECT_EQ(state.focus_request.has_value(), c.kept) << c.name;
    EXPECT_EQ(state.focus_frames, c.frames_after) << c.name;
    EXPECT_EQ(retry, c.retry) << c.name;
  }
}

}  // namespace
}  // namespace morv_native::testing
