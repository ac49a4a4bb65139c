// Which fills of a frame cannot show in a region: painted over wholly by a
// later opaque fill, or the cleared colour over nothing drawn yet. The
// pixels a region then draws are checked in region_draw_test.
#include "ui/covered_fills.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app_fixture.hpp"

namespace morv_native::testing {
namespace {

using ui::PixelRect;

constexpr ImU32 kBlack = IM_COL32(0, 0, 0, 255);
constexpr ImU32 kGrey = IM_COL32(90, 90, 90, 255);
constexpr ImU32 kRed = IM_COL32(200, 30, 30, 255);

// A frame drawn into the background list and one window's list over it;
// `fill` records where each fill starts, in drawing order.
class Layers {
 public:
  explicit Layers(ImDrawList* background, ImDrawList* window) : lists_{background, window} {}

  void fill(int list, ImVec2 min, ImVec2 max, ImU32 colour) {
    starts_.push_back({list, static_cast<unsigned int>(lists_[list]->IdxBuffer.Size)});
    lists_[list]->AddRectFilled(min, max, colour);
  }
  ImDrawList* list(int n) { return lists_[n]; }
  // Where a fill starts: its layer and its first index there.
  struct Start {
    int list;
    unsigned int index;
  };
  const std::vector<Start>& starts() const { return starts_; }

 private:
  ImDrawList* lists_[2];
  std::vector<Start> starts_;
};

class CoveredFillsTest : public ::testing::Test {
 protected:
  CoveredFillsTest() { ui_.build_fonts(); }
  ~CoveredFillsTest() override { ImGui::GetIO().DisplayFramebufferScale = ImVec2(1, 1); }

  // Draws `body` into a 400x300 frame and gives back, for each fill it
  // made, whether it is skipped in `rect` (the whole frame when empty).
  std::vector<bool> skipped(const std::function<void(Layers&)>& body, PixelRect rect = {},
                            float scale = 1.0f) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(400, 300);
    io.DisplayFramebufferScale = ImVec2(scale, scale);
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("screen", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
    Layers layers(ImGui::GetBackgroundDrawList(), ImGui::GetWindowDrawList());
    // The whole frame, not the window's padded inside.
    layers.list(1)->PushClipRect(ImVec2(0, 0), io.DisplaySize);
    body(layers);
    layers.list(1)->PopClipRect();
    ImGui::End();
    ImGui::Render();
    const ImDrawData& frame = *ImGui::GetDrawData();
    // The lists in the frame, in drawing order, as the layers name them.
    int index_of[2] = {-1, -1};
    for (int n = 0; n < frame.CmdListsCount; ++n) {
      for (int l = 0; l < 2; ++l) {
        if (frame.CmdLists[n] == layers.list(l)) index_of[l] = n;
      }
    }
    if (rect.empty()) rect = {0, 0, static_cast<int>(400 * scale), static_cast<int>(300 * scale)};
    ui::CoveredFills covered;
    covered.find(frame, rect, kBlack);
    std::vector<bool> out;
    for (const Layers::Start& s : layers.starts()) {
      bool found = false;
      for (unsigned int at : covered.skipped(index_of[s.list])) found = found || at == s.index;
      out.push_back(found);
    }
    return out;
  }

  HeadlessUi ui_;
};

TEST_F(CoveredFillsTest, FillsThatCannotShowAreSkipped) {
  const ImVec2 o(0, 0), all(400, 300);
  // A later fill over the first one's left part only, by its clip rect.
  const auto clipped_over = [&](Layers& l) {
    l.fill(1, ImVec2(20, 20), ImVec2(300, 200), kGrey);
    l.list(1)->PushClipRect(ImVec2(0, 0), ImVec2(250, 300));
    l.fill(1, o, all, kRed);
    l.list(1)->PopClipRect();
  };
  struct Case {
    const char* why;
    std::function<void(Layers&)> body;
    std::vector<bool> skipped;  // each fill's, in drawing order
    PixelRect region;           // the whole frame when empty
  };
  const Case cases[] = {
      {"a fill painted over by a later opaque fill in the same place",
       [&](Layers& l) {
         l.fill(1, o, all, kGrey);
         l.fill(1, o, all, kRed);
       },
       {true, false}},
      {"window, panel and pane in the cleared colour: none of them changes a pixel",
       [&](Layers& l) {
         l.fill(0, o, all, kBlack);
         l.fill(1, ImVec2(50, 20), all, kBlack);
         l.fill(1, ImVec2(60, 28), ImVec2(390, 290), kBlack);
         l.list(1)->AddText(ImVec2(70, 40), IM_COL32(200, 200, 200, 255), "$ make test");
       },
       {true, true, true}},
      {"the cleared colour over another colour paints it over",
       [&](Layers& l) {
         l.fill(1, ImVec2(0, 0), ImVec2(200, 300), kGrey);
         l.fill(1, ImVec2(100, 0), all, kBlack);
       },
       {false, false}},
      {"the cleared colour over text drawn before it",
       [&](Layers& l) {
         l.list(1)->AddText(ImVec2(70, 40), IM_COL32(200, 200, 200, 255), "$ make test");
         l.fill(1, o, all, kBlack);
       },
       {false}},
      {"a translucent fill hides nothing",
       [&](Layers& l) {
         l.fill(1, o, all, kGrey);
         l.fill(1, o, all, IM_COL32(200, 30, 30, 254));
       },
       {false, false}},
      {"a fill one pixel wider than the one over it",
       [&](Layers& l) {
         l.fill(1, o, all, kGrey);
         l.fill(1, o, ImVec2(399, 300), kRed);
       },
       {false, false}},
      {"a later fill's edge through the centre of a pixel the first reaches",
       [&](Layers& l) {
         l.fill(1, ImVec2(10, 10), ImVec2(101, 50), kGrey);
         l.fill(1, ImVec2(10, 10), ImVec2(100.5f, 50), kRed);
       },
       {false, false}},
      {"edges at fractions of a pixel that stop short of the same centres",
       [&](Layers& l) {
         l.fill(1, ImVec2(10.5f, 10.25f), ImVec2(100.25f, 50.4f), kGrey);
         l.fill(1, ImVec2(10.0f, 10.0f), ImVec2(100.5f, 50.9f), kRed);
       },
       {true, false}},
      {"a later fill in another list",
       [&](Layers& l) {
         l.fill(0, ImVec2(20, 20), ImVec2(300, 200), kGrey);
         l.fill(1, o, all, kRed);
       },
       {true, false}},
      {"an earlier fill does not hide a later one",
       [&](Layers& l) {
         l.fill(1, o, all, kRed);
         l.fill(1, ImVec2(20, 20), ImVec2(300, 200), kGrey);
       },
       {false, false}},
      {"a later fill clipped short of the first", clipped_over, {false, false}},
      {"... which does cover the part of it in the region",
       clipped_over,
       {true, false},
       {0, 0, 240, 300}},
      {"a fill wholly outside the region",
       [&](Layers& l) {
         l.fill(1, ImVec2(200, 0), all, kGrey);
         l.fill(1, ImVec2(0, 0), ImVec2(100, 100), kRed);
       },
       {true, false},
       {0, 0, 150, 150}},
      {"a fill too small to be worth looking at",
       [&](Layers& l) {
         l.fill(1, ImVec2(20, 20), ImVec2(40, 40), kGrey);
         l.fill(1, o, all, kRed);
       },
       {false, false}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(skipped(c.body, c.region), c.skipped) << c.why;
  }
}

TEST_F(CoveredFillsTest, CoverIsJudgedInFramebufferPixels) {
  // Right edges a tenth of a point apart on either side of a pixel centre
  // at one pixel a point; at two the centres lie clear of both.
  const auto body = [](Layers& l) {
    l.fill(1, ImVec2(10, 10), ImVec2(100.45f, 50), kGrey);
    l.fill(1, ImVec2(10, 10), ImVec2(100.55f, 50), kRed);
  };
  EXPECT_EQ(skipped(body, {}, 1.0f), (std::vector<bool>{false, false}));
  EXPECT_EQ(skipped(body, {}, 2.0f), (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace morv_native::testing
