// What a frame must draw, from real ImGui frames: an unchanged frame is not
// presented, a changed one is, and a change in a few rows of text redraws
// just those rows.
#include "ui/frame_damage.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app_fixture.hpp"

namespace morv_native::testing {
namespace {

using Kind = ui::FrameDamage::Kind;
using ui::PixelRect;

constexpr float kRow = 20;

struct Screen {
  std::vector<std::string> rows;
  ImU32 text = IM_COL32(200, 200, 200, 255);
  ImVec2 display{1080, 720};
  bool popup = false;  // a second window over the first
};

class FrameDamageTest : public ::testing::Test {
 protected:
  FrameDamageTest() { ui_.build_fonts(); }

  // Renders `screen` as rows of text in one window and plans its present.
  const ui::FrameDamage::Plan& present(const Screen& screen, bool full = false) {
    ImGui::GetIO().DisplaySize = screen.display;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(screen.display);
    ImGui::Begin("screen", nullptr, ImGuiWindowFlags_NoDecoration);
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->AddRectFilled(ImVec2(0, 0), ImVec2(298, screen.display.y), IM_COL32(11, 13, 16, 255));
    for (std::size_t r = 0; r < screen.rows.size(); ++r)
      list->AddText(ImVec2(310, 40 + kRow * static_cast<float>(r)), screen.text,
                    screen.rows[r].c_str());
    ImGui::End();
    if (screen.popup) {
      ImGui::SetNextWindowPos(ImVec2(700, 600));
      ImGui::SetNextWindowSize(ImVec2(200, 60));
      ImGui::Begin("toast", nullptr, ImGuiWindowFlags_NoDecoration);
      ImGui::TextUnformatted("saved");
      ImGui::End();
    }
    ImGui::Render();
    const ImDrawData& draw = *ImGui::GetDrawData();
    return damage_.next(draw, static_cast<int>(draw.DisplaySize.x),
                        static_cast<int>(draw.DisplaySize.y), full);
  }

  static PixelRect row_band(std::size_t first, std::size_t end) {
    return {0, static_cast<int>(40 + kRow * static_cast<float>(first)), 1080,
            static_cast<int>(40 + kRow * static_cast<float>(end))};
  }
  // Whether `r` lies within the vertical band of rows [first, end), give or
  // take the pixel the damage adds around what changed.
  static bool within_rows(const PixelRect& r, std::size_t first, std::size_t end) {
    const PixelRect band = row_band(first, end);
    return r.y0 >= band.y0 - 2 && r.y1 <= band.y1 + 2;
  }

  HeadlessUi ui_;
  ui::FrameDamage damage_;
};

Screen terminal() {
  Screen s;
  for (int r = 0; r < 30; ++r)
    s.rows.push_back("row " + std::to_string(r) + " of the agent's output");
  return s;
}

TEST_F(FrameDamageTest, AnUnchangedFrameIsNotPresentedAndAChangedOneIs) {
  const Screen screen = terminal();
  EXPECT_EQ(present(screen).kind, Kind::Full) << "nothing kept yet";
  EXPECT_EQ(present(screen).kind, Kind::Unchanged);
  EXPECT_EQ(present(screen).kind, Kind::Unchanged);

  Screen recoloured = screen;
  recoloured.text = IM_COL32(255, 0, 0, 255);
  const auto& plan = present(recoloured);
  EXPECT_EQ(plan.kind, Kind::Region) << "the same shapes in another colour are still a change";
  ASSERT_FALSE(plan.rects.empty());
  EXPECT_TRUE(within_rows(plan.rects[0], 0, 30));
  EXPECT_GE(plan.rects[0].x0, 298 - 2) << "the unchanged sidebar is not redrawn";
  EXPECT_EQ(present(recoloured).kind, Kind::Unchanged) << "the presented frame is the one kept";
}

TEST_F(FrameDamageTest, ChangedRowsAreTheOnlyRegionRedrawn) {
  struct Case {
    const char* why;
    std::vector<std::pair<std::size_t, std::string>> edits;  // row, its new text
  };
  const Case cases[] = {
      {"an echoed character at the end of a row", {{12, "row 12 of the agent's output!"}}},
      {"a character in the middle shifts the rest of its row only",
       {{12, "row 12 of the new agent's output"}}},
      {"a row emptied", {{5, ""}}},
      {"two rows apart, each as long as before, give their own rectangles",
       {{3, "row 3 of the agent's outpuT"}, {20, "row 20 of the agent's outpuT"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    damage_ = ui::FrameDamage{};
    Screen before = terminal();
    ASSERT_EQ(present(before).kind, Kind::Full);
    Screen after = before;
    for (const auto& [row, text] : c.edits) after.rows[row] = text;
    const auto& plan = present(after);
    ASSERT_EQ(plan.kind, Kind::Region);
    ASSERT_EQ(plan.rects.size(), c.edits.size());
    for (std::size_t i = 0; i < plan.rects.size(); ++i) {
      const std::size_t row = c.edits[i].first;
      EXPECT_TRUE(within_rows(plan.rects[i], row, row + 1))
          << "rect " << i << " spans y " << plan.rects[i].y0 << ".." << plan.rects[i].y1;
    }
  }
}

TEST_F(FrameDamageTest, ScatteredChangesAreJoinedIntoFewRectangles) {
  Screen before = terminal();
  ASSERT_EQ(present(before).kind, Kind::Full);
  Screen after = before;
  for (std::size_t r = 0; r < after.rows.size(); r += 3) after.rows[r] += "#";
  const auto& plan = present(after);
  ASSERT_EQ(plan.kind, Kind::Region);
  EXPECT_LE(plan.rects.size(), ui::FrameDamage::kMaxRects);
  for (std::size_t r = 0; r < after.rows.size(); r += 3) {
    const PixelRect band = row_band(r, r + 1);
    bool covered = false;
    for (const PixelRect& rect : plan.rects)
      covered = covered || (rect.y0 < band.y1 && rect.y1 > band.y0);
    EXPECT_TRUE(covered) << "row " << r << " is redrawn";
  }
}

TEST_F(FrameDamageTest, WholeRedrawsWhenThePictureCannotBeBuiltOn) {
  const Screen screen = terminal();
  struct Case {
    const char* why;
    Screen next;
    bool full;
  };
  Screen resized = screen;
  resized.display = ImVec2(1280, 800);
  Screen with_popup = screen;
  with_popup.popup = true;
  const Case cases[] = {
      {"an exposed window", screen, true},
      {"a new framebuffer size", resized, false},
      {"a window more", with_popup, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    damage_ = ui::FrameDamage{};
    ASSERT_EQ(present(screen).kind, Kind::Full);
    EXPECT_EQ(present(c.next, c.full).kind, Kind::Full);
    EXPECT_EQ(present(c.next).kind, Kind::Unchanged) << "and then it is kept";
  }
  damage_.forget();
  EXPECT_EQ(present(screen).kind, Kind::Full) << "after the kept frame was forgotten";
}

}  // namespace
}  // namespace morv_native::testing
