// The frame's repaint cadence: every frame asks for the next one within
// 120 ms, and within 33 ms while a running session's turn is Working; and
// which requests count as a change.
#include <gtest/gtest.h>

#include <thread>

#include "app_fixture.hpp"

namespace morv_native::testing {
namespace {

using Clock = ui::RepaintSignal::Clock;
using std::chrono::milliseconds;

TEST(RepaintCadence, WorkingTurnAsksForFramesFasterThanIdle) {
  AppFixture f;
  f.finish_pending();
  f.repaint.clear();
  const Clock::time_point before_idle = Clock::now();
  f.frame();
  ASSERT_TRUE(f.repaint.deadline());
  EXPECT_GE(*f.repaint.deadline(), before_idle + milliseconds(120)) << "idle: the 120 ms cadence";

  // A running session whose turn a submitted line marked Working.
  const morv_core::SessionId session = f.start_recorded_session("/bin/cat", {});
  ASSERT_TRUE(f.runtime().pty()->write(session, "hello\r"));
  ASSERT_EQ(f.runtime().pty()->turn_activity(session), morv_pty::TurnActivity::Working);

  f.repaint.clear();
  f.frame();
  const Clock::time_point after = Clock::now();
  ASSERT_TRUE(f.repaint.deadline());
  EXPECT_LE(*f.repaint.deadline(), after + milliseconds(33));
  EXPECT_TRUE(f.runtime().pty()->kill(session));
}

// A repaint asked for at once is a change, whose frame the loop builds; a
// delay is the cadence, whose frame it may leave out. Deadlines are read
// from the loop's clock.
TEST(RepaintCadence, OnlyARepaintAtOnceCountsAsAChange) {
  Clock::time_point now = Clock::time_point() + std::chrono::hours(1);
  ui::RepaintSignal repaint([&] { return now; });
  repaint.request_repaint_after(milliseconds(120));
  EXPECT_FALSE(repaint.changed());
  EXPECT_EQ(repaint.deadline(), now + milliseconds(120));
  now += milliseconds(10);
  repaint.request_repaint();
  EXPECT_TRUE(repaint.changed());
  EXPECT_EQ(repaint.deadline(), now);
  EXPECT_TRUE(repaint.take_due(now));
  EXPECT_TRUE(repaint.changed()) << "until the frame clears it";
  repaint.clear();
  EXPECT_FALSE(repaint.changed());
}

}  // namespace
}  // namespace morv_native::testing
