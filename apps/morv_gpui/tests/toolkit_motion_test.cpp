// What ImGui changes by itself on the next frame: a window that fits its
// contents takes the size they needed one frame late, so a frame whose
// tooltip text grew is followed by one that shows it whole.
#include "ui/toolkit_motion.hpp"

#include <gtest/gtest.h>

#include <string>

#include "headless_ui.hpp"

namespace morv_native::testing {
namespace {

// A tooltip with `text` over a window stand-in that holds nothing else.
void tooltip_frame(HeadlessViews& views, const std::string& text) {
  views.frame({.mouse = ImVec2(20, 20)}, [&](const ui::Context&) {
    ImGui::BeginTooltip();
    ImGui::TextUnformatted(text.c_str());
    ImGui::EndTooltip();
  });
}

TEST(ToolkitMotion, ATooltipWhoseTextChangedFitsItOnTheNextFrame) {
  struct Case {
    const char* what;
    std::string before;
    std::string after;
    bool moves;
  };
  const Case cases[] = {
      {"the same text: it holds still", "Claude Code · ready", "Claude Code · ready", false},
      {"a longer text: clipped until the next frame", "Claude Code · ready",
       "Claude Code · last run failed", true},
      {"a second line: the same", "Pi · ready", "Pi · ready\nlast run failed", true},
      {"a shorter text: too wide until the next frame", "Claude Code · last run failed",
       "Pi · ready", true},
  };
  for (const Case& c : cases) {
    HeadlessViews views;
    for (int i = 0; i < 4; ++i) tooltip_frame(views, c.before);
    ASSERT_EQ(ui::toolkit_changes_at(), std::nullopt) << c.what << ": settled first";
    tooltip_frame(views, c.after);
    const std::optional<double> at = ui::toolkit_changes_at();
    if (c.moves) {
      ASSERT_TRUE(at) << c.what;
      EXPECT_DOUBLE_EQ(*at, ImGui::GetTime()) << c.what;
      tooltip_frame(views, c.after);
      EXPECT_EQ(ui::toolkit_changes_at(), std::nullopt) << c.what << ": fitted";
    } else {
      EXPECT_EQ(at, std::nullopt) << c.what;
    }
  }
}

}  // namespace
}  // namespace morv_native::testing
