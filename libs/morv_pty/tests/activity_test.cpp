// Turn states from the activity file's content.
#include "activity.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morv_pty {
namespace {

using enum TurnActivity;

TEST(ActivityTracker, StateWordsMoveTheTurn) {
  struct Case {
    const char* why;
    TurnActivity start;
    std::vector<std::string> contents;  // successive file contents
    TurnActivity end;
  };
  const Case cases[] = {
      {"finished while idle changes nothing", Idle, {"finished 17"}, Idle},
      {"working then finished", Idle, {"working 1", "finished 2"}, Finished},
      {"working then failed", Idle, {"working 1", "failed 2"}, Failed},
      {"idle from any state", Failed, {"idle"}, Idle},
      {"working from finished", Finished, {"working 5"}, Working},
      {"leading spaces and a line feed", Idle, {"  working\n"}, Working},
      {"capital W is not a state", Idle, {"Working 1"}, Idle},
      {"empty file", Working, {""}, Working},
      {"unknown word", Working, {"thinking 3"}, Working},
      {"no-break space before the word", Idle, {"\xc2\xa0working"}, Working},
  };
  for (const Case& c : cases) {
    ActivityTracker tracker;
    TurnActivity turn = c.start;
    for (const std::string& text : c.contents) {
      if (auto next = tracker.on_content(turn, text)) turn = *next;
    }
    EXPECT_EQ(turn, c.end) << c.why;
  }
}

TEST(ActivityTracker, UnchangedContentIsNotActedOnTwice) {
  ActivityTracker tracker;
  EXPECT_EQ(tracker.on_content(Idle, "finished 9"), std::nullopt);
  // Same text later, now while Working: still the old content, so nothing.
  EXPECT_EQ(tracker.on_content(Working, "finished 9"), std::nullopt);
  EXPECT_EQ(tracker.on_content(Working, "finished 10"), Finished);
}

}  // namespace
}  // namespace morv_pty
