// Frames that only the repaint cadence made due: the application has no
// news while nothing a frame reads has changed, so the loop leaves those
// frames out; each kind of change brings them back, and each picture that
// changes by time alone (a toast's end, the cursor's blink, an animation,
// a fade) names the input time at which it does.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "app/morv_app_testing.hpp"
#include "app/settings_request.hpp"
#include "app_fixture.hpp"
#include "morv_runtime/runtime_testing.hpp"
#include "morv_store/store.hpp"
#include "morv_testing/eventually.hpp"

namespace morv_native::testing {
namespace {

using morv_core::SessionId;
using std::chrono::milliseconds;

// A running session of a directory project's first thread, selected.
SessionId start_session(AppFixture& f, const std::string& program,
                        const std::vector<std::string>& args) {
  const SessionId session = f.start_recorded_session(program, args);
  morv_runtime::testing::select_session(f.runtime(), session);
  return session;
}

TEST(QuietFrame, AnIdleWindowHasNoNewsAndNoTimeEdge) {
  AppFixture f;
  f.finish_pending();
  f.frame();
  f.frame();
  EXPECT_FALSE(f.app().has_news());
  EXPECT_FALSE(f.app().has_news()) << "asking changes nothing";
  EXPECT_EQ(f.next_change, std::nullopt) << "nothing on the empty window moves by itself";
  EXPECT_EQ(f.cadence, milliseconds(120));
}

TEST(QuietFrame, EachChangeThatAsksForNoFrameIsNews) {
  struct Case {
    const char* what;
    std::function<void(AppFixture&)> change;
  };
  const Case cases[] = {
      {"work is queued for the worker, which changes the records before it finishes",
       [](AppFixture& f) {
         f.app().enqueue_action(action::RunCommand{morv_core::command::Bootstrap{}},
                                pending::RefreshingProjects{});
       }},
      {"another program replaced the state file",
       [](AppFixture& f) {
         auto other = morv_store::Store::open(f.dir() / "data/morv/state.json");
         ASSERT_TRUE(other.has_value());
         auto project = morv_core::Project::make("theirs", f.make_dir("theirs"));
         project.kind = morv_core::ProjectKind::Directory;
         ASSERT_TRUE(other->add_project(project));
       }},
      {"the runtime's records changed outside the worker",
       [](AppFixture& f) {
         ASSERT_TRUE(f.runtime().handle(morv_core::command::AddProject{f.make_dir("added")}));
       }},
      {"the selection changed outside the worker",
       [](AppFixture& f) {
         morv_runtime::testing::select_session(f.runtime(), SessionId::random());
       }},
      {"the Settings request was raised", [](AppFixture& f) { settings_request(f.app()).raise(); }},
  };
  for (const Case& c : cases) {
    AppFixture f;
    f.finish_pending();
    f.frame();
    ASSERT_FALSE(f.app().has_news()) << c.what;
    ASSERT_FALSE(f.app().has_news()) << c.what << ", asked again";
    c.change(f);
    EXPECT_TRUE(f.app().has_news()) << c.what;
    (void)settings_request(f.app()).take();
    f.finish_pending();
  }
}

TEST(QuietFrame, ASessionThatEndsOrWhoseTurnStartsIsNews) {
  AppFixture f;
  f.finish_pending();
  // `read` ends at the first line; `cat` keeps running.
  const SessionId reader = start_session(f, "/bin/sh", {"-c", "read line"});
  f.frame();
  ASSERT_FALSE(f.app().has_news());
  ASSERT_TRUE(f.runtime().pty()->write(reader, "\n"));
  EXPECT_TRUE(morv_testing::eventually([&] { return f.app().has_news(); }))
      << "the ended session is reaped and marked so";
  f.frame();
  EXPECT_FALSE(f.app().has_news());

  AppFixture g;
  g.finish_pending();
  const SessionId agent = start_session(g, "/bin/cat", {});
  g.frame();
  ASSERT_FALSE(g.app().has_news());
  // A submitted line marks the turn Working.
  ASSERT_TRUE(g.runtime().pty()->write(agent, "hello\r"));
  EXPECT_TRUE(g.app().has_news());
  EXPECT_TRUE(g.runtime().pty()->kill(agent));
}

// What changes and asks for a frame itself is built whatever the news.
TEST(QuietFrame, AFinishedActionAsksForAFrameAtOnce) {
  AppFixture f;
  f.finish_pending();
  f.app().enqueue_action(action::RunCommand{morv_core::command::Bootstrap{}},
                         pending::RefreshingProjects{});
  EXPECT_TRUE(f.repaint.changed()) << "queued work shows in the queue chip at once";
  f.repaint.clear();
  f.finish_pending();
  EXPECT_TRUE(f.repaint.changed()) << "the worker asked when it finished";
}

TEST(QuietFrame, TheToastNamesItsEnd) {
  AppFixture f;
  f.finish_pending();
  f.frame();
  f.app().toast("Thread removed");
  f.frame({.seconds = 0.01});
  ASSERT_TRUE(f.next_change);
  EXPECT_DOUBLE_EQ(*f.next_change, toast_until(f.app()));
  f.frame({.seconds = 2.6});
  EXPECT_EQ(f.next_change, std::nullopt) << "gone: nothing more to wait for";
}

TEST(QuietFrame, AFocusedCursorNamesItsNextHalfSecond) {
  AppFixture f;
  f.finish_pending();
  const SessionId session = start_session(f, "/bin/cat", {});
  f.frame();
  EXPECT_EQ(f.next_change, std::nullopt) << "without focus the cursor is a steady line";
  const ImVec2 inside(600, 300);
  f.frame({.events = {press(inside)}, .mouse = inside, .mouse_down = true});
  f.frame({.events = {release(inside)}, .mouse = inside});
  f.frame({.mouse = inside, .seconds = 0.05});
  const double now = ImGui::GetTime();
  ASSERT_TRUE(f.next_change);
  EXPECT_DOUBLE_EQ(*f.next_change, (std::floor(now * 2) + 1) / 2);
  EXPECT_EQ(f.cadence, milliseconds(33)) << "a shown terminal's cadence";
  EXPECT_TRUE(f.runtime().pty()->kill(session));
}

TEST(QuietFrame, AWorkingMarkAndAFadingModalChangeEveryFrame) {
  AppFixture f;
  f.finish_pending();
  const SessionId session = start_session(f, "/bin/cat", {});
  ASSERT_TRUE(f.runtime().pty()->write(session, "hello\r"));
  f.frame();
  ASSERT_TRUE(f.next_change);
  EXPECT_DOUBLE_EQ(*f.next_change, ImGui::GetTime()) << "the working mark circles";
  EXPECT_TRUE(f.runtime().pty()->kill(session));

  AppFixture g;
  g.finish_pending();
  g.frame();
  g.app().open_modal_at(ModalKind::settings(), ImVec2(300, 100));
  g.frame({.seconds = 0.01});
  ASSERT_TRUE(g.next_change);
  EXPECT_DOUBLE_EQ(*g.next_change, ImGui::GetTime()) << "the modal fades in";
  g.frame({.seconds = 0.2});
  g.frame({.seconds = 0.2});
  g.finish_pending();
  g.frame({.seconds = 0.2});
  // A text field of the form may hold the keyboard and blink; the fade
  // itself is over.
  EXPECT_GT(g.next_change.value_or(ImGui::GetTime() + 1), ImGui::GetTime());
}

}  // namespace
}  // namespace morv_native::testing
