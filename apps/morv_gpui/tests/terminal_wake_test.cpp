// Output from a session wakes the frame loop: the reader's chunk asks the
// repaint signal for a frame at once, from the reader's own thread, and a
// burst of requests costs one wake-up.
#include "terminal/terminal_wake.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "morv_core/ids.hpp"
#include "morv_testing/eventually.hpp"
#include "morv_testing/snapshot_text.hpp"
#include "morv_testing/temp_dir.hpp"

namespace morv_native::testing {
namespace {

using Clock = ui::RepaintSignal::Clock;
using morv_testing::eventually;

TEST(TerminalWake, SessionOutputWakesTheLoopWithAFrameDueNow) {
  ui::RepaintSignal repaint;
  std::atomic<int> wakes{0};
  repaint.set_waker([&] { wakes.fetch_add(1); });
  morv_testing::TempDir dir("morv-wake");
  auto terminals = make_waking_terminals(repaint, morv_pty::real_thread_starter());
  const morv_core::SessionId id = morv_core::SessionId::random();
  // The terminal's own echo is the agent's output.
  ASSERT_TRUE(terminals->spawn(id, "/bin/cat", {}, dir.path().string(), {}, 80, 24));
  ASSERT_TRUE(terminals->write(id, "ping"));
  ASSERT_TRUE(eventually([&] {
    auto snap = terminals->terminal_snapshot(id);
    return wakes.load() > 0 && snap &&
           morv_testing::snapshot_text(*snap).find("ping") != std::string::npos;
  }));
  EXPECT_TRUE(repaint.changed()) << "output is a change: its frame is built, never left out";
  EXPECT_TRUE(repaint.take_due(Clock::now())) << "the woken loop finds a frame due";

  // The next output wakes it again once the frame has been taken.
  const int before = wakes.load();
  ASSERT_TRUE(terminals->write(id, "pong"));
  EXPECT_TRUE(eventually([&] { return wakes.load() > before; }));
  EXPECT_TRUE(terminals->kill(id));
}

TEST(TerminalWake, RequestsFromOtherThreadsWakeOncePerPendingFrame) {
  ui::RepaintSignal repaint;
  std::atomic<int> wakes{0};
  repaint.set_waker([&] { wakes.fetch_add(1); });
  auto from_another_thread = [&](auto request) { std::thread(request).join(); };

  from_another_thread([&] {
    for (int i = 0; i < 5; ++i) repaint.request_repaint();
  });
  EXPECT_EQ(wakes.load(), 1) << "a burst while a frame is pending wakes once";
  repaint.clear();
  from_another_thread([&] { repaint.request_repaint(); });
  EXPECT_EQ(wakes.load(), 2) << "a request after the frame was taken wakes again";

  repaint.request_repaint_after(std::chrono::milliseconds(120));
  EXPECT_EQ(wakes.load(), 2) << "the loop's own requests never wake it";

  // The loop may wait for a change alone (the echo of keys it sent
  // ahead) while the cadence's deadline passes unseen.
  repaint.clear();
  repaint.request_repaint_after(std::chrono::milliseconds(0));
  from_another_thread([&] {
    repaint.request_repaint();
    repaint.request_repaint();
  });
  EXPECT_EQ(wakes.load(), 3) << "the first change wakes the loop past its deadline, once";

  repaint.clear();
  repaint.set_waker({});
  from_another_thread([&] { repaint.request_repaint(); });
  EXPECT_EQ(wakes.load(), 3) << "no waker once the loop has let it go";
  EXPECT_TRUE(repaint.deadline());
}

}  // namespace
}  // namespace morv_native::testing
