// Whole frames of the app without a GPU: where the panels go and how they
// are filled, the toast's life on the input clock, the modal's placement
// and dismissal, the Settings shortcut and the title-bar gesture.
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "morv_pty/user_shell.hpp"
#include "morv_testing/scoped_env.hpp"
#include "views/draw.hpp"

namespace morv_native::testing {
namespace {

using ui::hex;
using ui::to_imgui;

TEST(Frame, PanelsTakeTheirStripsInOrderWithTheirFills) {
  AppFixture f;
  f.frame();
  struct Case {
    const char* window;
    ImU32 fill;
    ImRect rect;
  };
  const Case cases[] = {
      {"##sidebar", to_imgui(hex(0x0B0D10)), ImRect(0, 0, 298, 720)},
      {"##titlebar", to_imgui(hex(0x0B0D10)), ImRect(298, 0, 1080, 32)},
      {"##bottombar", to_imgui(hex(0x0B0D10)), ImRect(298, 688, 1080, 720)},
      {"##central", to_imgui(hex(0x000000)), ImRect(298, 32, 1080, 688)},
  };
  for (const Case& c : cases) {
    const auto box = bounds_of_colour(draw_list_of(c.window), c.fill);
    ASSERT_TRUE(box) << c.window << " drawn: " << (draw_list_of(c.window) != nullptr);
    EXPECT_FLOAT_EQ(box->Min.x, c.rect.Min.x) << c.window;
    EXPECT_FLOAT_EQ(box->Min.y, c.rect.Min.y) << c.window;
    EXPECT_FLOAT_EQ(box->Max.x, c.rect.Max.x) << c.window;
    EXPECT_FLOAT_EQ(box->Max.y, c.rect.Max.y) << c.window;
  }
  // The separators along the inner edges use the border colour.
  EXPECT_TRUE(bounds_of_colour(draw_list_of("##sidebar"), to_imgui(hex(0x2A2F36))));

  sidebar_state(f.app()).hidden = true;
  f.frame();
  const auto top = bounds_of_colour(draw_list_of("##titlebar"), to_imgui(hex(0x0B0D10)));
  ASSERT_TRUE(top);
  EXPECT_FLOAT_EQ(top->Min.x, 0) << "without the sidebar the bars span the window";
}

// The first screen: with no project the central area (298..1080 wide)
// shows its card centred, every line of it centred on the card.
TEST(Frame, EmptyStateCardCentresItsHeadingAndDescription) {
  AppFixture f;
  f.finish_pending();
  f.frame();
  const float centre = 298 + (1080 - 298) / 2.0f;
  const ImDrawList* central = draw_list_of("##central");
  for (const ImU32 colour : {to_imgui(hex(0xD8DDE5)), to_imgui(hex(0x6F7886))}) {
    const auto text = bounds_of_colour(central, colour);
    ASSERT_TRUE(text);
    // Glyph outlines, not advances: within a point and a half.
    EXPECT_NEAR(text->GetCenter().x, centre, 1.5f) << "colour " << std::hex << colour;
  }
}

TEST(Frame, ToastShowsFromItsFrameForTwoPointSixSecondsOfInputTime) {
  AppFixture f;
  f.finish_pending();
  f.frame();
  f.app().toast("Thread removed");
  f.frame({.seconds = 0.01});
  EXPECT_NE(draw_list_of("##toast"), nullptr) << "drawn in the frame the toast was made";
  EXPECT_TRUE(bounds_of_colour(draw_list_of("##toast"), to_imgui(hex(0xB8C0CC))))
      << "its text in the menu text colour";
  f.frame({.seconds = 2.5});
  EXPECT_NE(draw_list_of("##toast"), nullptr);
  f.frame({.seconds = 0.2});
  EXPECT_EQ(draw_list_of("##toast"), nullptr) << "gone once the input time passed its end";
  // Every frame asks for the next one, so the toast expires without input.
  EXPECT_TRUE(f.repaint.deadline());
}

TEST(Frame, SettingsShortcutOpensTheSettingsModalOnceWithStoredProxies) {
  AppFixture f;
  f.finish_pending();
  ASSERT_TRUE(
      f.runtime().handle(morv_core::command::SetProxy{"http://p:1", "socks5://a:2", "localhost"}));
  modal_state(f.app()).settings.proxy_http = "typed but not saved";
  modal_state(f.app()).shown =
      ModalKind::of(ModalForm::RemoveProject, morv_core::ProjectId::random());

  f.frame({.events = {key_press(ui::key::Comma, ui::kCtrl), key_press(ui::key::Comma, ui::kCtrl)}});
  EXPECT_EQ(modal_state(f.app()).shown, ModalKind::settings()) << "replaces the open modal";
  EXPECT_EQ(modal_state(f.app()).settings.proxy_http, "http://p:1");
  EXPECT_EQ(modal_state(f.app()).settings.proxy_all, "socks5://a:2");
  EXPECT_EQ(modal_state(f.app()).settings.proxy_no, "localhost");
  EXPECT_FALSE(settings_request(f.app()).take()) << "two presses before the frame open it once";

  // Placed by the popover rule at (centre, 40), not centred.
  ImGuiWindow* modal = ImGui::FindWindowByName("##modal");
  ASSERT_NE(modal, nullptr);
  const ImVec2 expected =
      anchored_popover_pos(ImRect(0, 0, 1080, 720), ImVec2(540, 40), ImVec2(482, 430));
  EXPECT_FLOAT_EQ(modal->Pos.x, expected.x);
  EXPECT_FLOAT_EQ(modal->Pos.y, expected.y);

  f.frame({.events = {key_press(ui::key::Comma, ui::kSuper)}});
  EXPECT_EQ(modal_state(f.app()).shown, ModalKind::settings()) << "Super+, is the same shortcut";
}

// The Settings form shows the login shell and whether the environment names
// a proxy as they were when it opened; a frame reads neither again.
TEST(Frame, SettingsFormReadsTheShellAndProxyEnvironmentWhenItOpens) {
  AppFixture f;
  f.finish_pending();
  morv_testing::ScopedEnv env;
  for (const char* name : {"HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy"}) env.unset(name);
  const auto open_settings = [&] { f.frame({.events = {key_press(ui::key::Comma, ui::kCtrl)}}); };

  open_settings();
  EXPECT_EQ(modal_state(f.app()).settings.login_shell, morv_pty::user_shell_path());
  EXPECT_FALSE(modal_state(f.app()).settings.shell_proxy_detected);
  env.set("ALL_PROXY", "");
  f.frame();
  EXPECT_FALSE(modal_state(f.app()).settings.shell_proxy_detected) << "kept while the form is open";
  open_settings();
  EXPECT_TRUE(modal_state(f.app()).settings.shell_proxy_detected) << "an empty value counts";
}

TEST(Frame, ModalClosesOnEscapeOrALaterClickOutside) {
  AppFixture f;
  f.finish_pending();
  const ImVec2 outside(1000, 700);
  f.app().open_modal_at(ModalKind::settings(), ImVec2(300, 100));
  f.frame({.events = {press(outside), release(outside)}, .mouse = outside});
  EXPECT_TRUE(modal_state(f.app()).shown.is_open()) << "the click that opened it does not close it";
  f.frame({.mouse = ImVec2(400, 300)});
  f.frame(
      {.events = {press(ImVec2(400, 300)), release(ImVec2(400, 300))}, .mouse = ImVec2(400, 300)});
  EXPECT_TRUE(modal_state(f.app()).shown.is_open()) << "a click inside keeps it";
  f.frame({.events = {press(outside), release(outside)}, .mouse = outside});
  EXPECT_FALSE(modal_state(f.app()).shown.is_open());

  // Escape closes the branch list first, then the modal; in the opening
  // frame too.
  modal_state(f.app()).new_worktree.name = "kept";
  f.app().open_modal_at(ModalKind::settings(), ImVec2(300, 100));
  modal_state(f.app()).new_worktree.branch.open = true;
  f.frame({.events = {key_press(ui::key::Escape)}});
  EXPECT_TRUE(modal_state(f.app()).shown.is_open());
  EXPECT_FALSE(modal_state(f.app()).new_worktree.branch.open);
  f.frame({.events = {key_press(ui::key::Escape)}});
  EXPECT_FALSE(modal_state(f.app()).shown.is_open());
  EXPECT_EQ(modal_state(f.app()).new_worktree.name, "kept") << "closing resets no form field";
}

TEST(Frame, CentredModalKeepsTenPointsFromTheEdges) {
  AppFixture f;
  f.finish_pending();
  f.app().open_modal_at(
      ModalKind::of(ModalForm::ForceRemoveWorktree, morv_core::ProjectId::random()),
      ImVec2(1070, 710));
  modal_state(f.app()).centered = true;
  f.frame();
  f.frame();
  ImGuiWindow* modal = ImGui::FindWindowByName("##modal");
  ASSERT_NE(modal, nullptr);
  EXPECT_FLOAT_EQ(modal->Pos.x + modal->Size.x * 0.5f, 1080 - 10 - 241);
  EXPECT_FLOAT_EQ(modal->Pos.y + modal->Size.y * 0.5f, 720 - 10 - 130);
}

TEST(Frame, TitleStripDoubleClickTogglesMaximiseAndADragMovesTheWindow) {
  AppFixture f;
  f.finish_pending();
  const ImVec2 strip(600, 16);
  auto click = [&](bool double_click) {
    f.frame({.mouse = strip});
    f.frame({.events = {press(strip)}, .mouse = strip, .mouse_down = true});
    f.frame({.events = {release(strip, double_click)}, .mouse = strip});
  };
  click(false);
  EXPECT_TRUE(f.window.commands.empty()) << "a single click does nothing";
  click(true);
  click(true);
  EXPECT_EQ(f.window.commands, (std::vector<std::string>{"maximise", "restore"}));

  // A quick click reaches the shell as a press and a release in one poll:
  // ImGui sees the button down for that frame and the click in the next.
  f.window.commands.clear();
  auto quick_click = [&](bool double_click) {
    f.frame({.events = {press(strip), release(strip, double_click)},
             .mouse = strip,
             .mouse_down = true});
    f.frame({.mouse = strip});
  };
  quick_click(false);
  quick_click(true);
  quick_click(false);
  quick_click(true);
  EXPECT_EQ(f.window.commands, (std::vector<std::string>{"maximise", "restore"})) << "quick clicks";

  f.window.commands.clear();
  f.frame({.events = {press(strip)}, .mouse = strip, .mouse_down = true});
  f.frame({.mouse = ImVec2(640, 20), .mouse_down = true});
  f.frame({.mouse = ImVec2(660, 22), .mouse_down = true});
  f.frame({.events = {release(ImVec2(660, 22))}, .mouse = ImVec2(660, 22)});
  EXPECT_EQ(f.window.commands, std::vector<std::string>{"drag"}) << "once, when the drag begins";

  f.window.commands.clear();
  const ImVec2 central(600, 300);
  click(true);
  f.frame({.events = {press(central), release(central, true)}, .mouse = central});
  EXPECT_EQ(f.window.commands, std::vector<std::string>{"maximise"}) << "only the strip senses it";
}

}  // namespace
}  // namespace morv_native::testing
