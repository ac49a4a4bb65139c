// Which due frames the loop builds: every frame that input, a repaint asked
// for at once, a time edge of the last frame or the application's news
// makes due, and the one after an eventful frame; a frame that only the
// cadence made due, with nothing new, is left out.
#include "ui/frame_gate.hpp"

#include <gtest/gtest.h>

namespace morv_native::testing {
namespace {

using std::chrono::milliseconds;
using ui::FrameGate;
using Verdict = FrameGate::Verdict;

const FrameGate::Time t0 = FrameGate::Time() + std::chrono::hours(1);

FrameGate::Due cadence_at(std::chrono::microseconds after) { return {t0 + after, false, false}; }

// A gate whose last built frame began at t0 with input time 10 s, after a
// frame of its own that settled whatever the first one left.
FrameGate settled_gate(std::optional<double> changes_at = std::nullopt) {
  FrameGate gate;
  const auto no_news = [] { return false; };
  gate.built(gate.judge(cadence_at(milliseconds(-200)), no_news),
             {t0 - milliseconds(200), 9.8, std::nullopt, milliseconds(120)});
  gate.built(Verdict::Timed, {t0, 10.0, changes_at, milliseconds(33)});
  return gate;
}

TEST(FrameGate, AQuietFrameIsLeftOutAndTheCadenceGoesOn) {
  const FrameGate gate = settled_gate();
  int asked = 0;
  EXPECT_EQ(gate.judge(cadence_at(milliseconds(33)), [&] { return ++asked, false; }),
            Verdict::Skip);
  EXPECT_EQ(asked, 1) << "the application was asked once";
  EXPECT_EQ(gate.cadence(), milliseconds(33)) << "the built frame's shortest delay";
  EXPECT_DOUBLE_EQ(gate.input_time_at(t0 + milliseconds(250)), 10.25);
}

TEST(FrameGate, EachKindOfChangeBuildsTheFrame) {
  struct Case {
    const char* what;
    FrameGate::Due due;
    std::optional<double> changes_at;
    bool news;
    Verdict verdict;
  };
  const Case cases[] = {
      {"input", {t0 + milliseconds(5), true, false}, std::nullopt, false, Verdict::Eventful},
      {"a repaint asked for at once (output, a finished action, a status)",
       {t0 + milliseconds(5), false, true},
       std::nullopt,
       false,
       Verdict::Eventful},
      {"the application's news (a session ended, the state file replaced)",
       cadence_at(milliseconds(33)), std::nullopt, true, Verdict::Eventful},
      {"the blink's half second reached", cadence_at(milliseconds(500)), 10.5, false,
       Verdict::Timed},
      {"an animation: the next frame differs", cadence_at(milliseconds(33)), 10.0, false,
       Verdict::Timed},
      {"a time edge not reached yet", cadence_at(milliseconds(466)), 10.5, false, Verdict::Skip},
      // The input clock sums single-precision steps: an edge a moment away
      // is taken for reached; the frame only finds nothing changed yet.
      {"a time edge a tenth of a millisecond away",
       cadence_at(milliseconds(500) - std::chrono::microseconds(100)), 10.5, false, Verdict::Timed},
  };
  for (const Case& c : cases) {
    const FrameGate gate = settled_gate(c.changes_at);
    EXPECT_EQ(gate.judge(c.due, [&] { return c.news; }), c.verdict) << c.what;
  }
}

TEST(FrameGate, InputAndRequestsDecideWithoutAskingTheApplication) {
  const FrameGate gate = settled_gate();
  int asked = 0;
  const auto count = [&] { return ++asked, false; };
  (void)gate.judge({t0, true, false}, count);
  (void)gate.judge({t0, false, true}, count);
  EXPECT_EQ(asked, 0);
}

// A state that lasts one frame (a form's opening frame, a window ImGui
// shows from its second frame) ends in the frame after, as it always did.
TEST(FrameGate, TheFrameAfterAnEventfulOneIsBuiltThenQuietOnesAreLeftOut) {
  FrameGate gate = settled_gate();
  const auto no_news = [] { return false; };
  const FrameGate::Due click{t0 + milliseconds(10), true, false};
  ASSERT_EQ(gate.judge(click, no_news), Verdict::Eventful);
  gate.built(Verdict::Eventful, {click.now, 10.01, std::nullopt, milliseconds(120)});

  EXPECT_EQ(gate.judge(cadence_at(milliseconds(130)), no_news), Verdict::Timed);
  gate.built(Verdict::Timed, {t0 + milliseconds(130), 10.13, std::nullopt, milliseconds(120)});
  EXPECT_EQ(gate.judge(cadence_at(milliseconds(250)), no_news), Verdict::Skip);
}

TEST(FrameGate, TheFirstFrameIsBuilt) {
  const FrameGate gate;
  EXPECT_NE(gate.judge(cadence_at(milliseconds(0)), [] { return false; }), Verdict::Skip);
}

}  // namespace
}  // namespace morv_native::testing
