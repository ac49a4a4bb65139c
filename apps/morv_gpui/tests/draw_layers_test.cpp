// Putting an application's own draw lists into a frame's draw data: each
// right after the window list it lies on, and none without that list or
// with nothing to draw.
#include "ui/draw_layers.hpp"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <vector>

namespace morv_native::ui {
namespace {

class ComposedDrawTest : public ::testing::Test {
 protected:
  ComposedDrawTest() {
    for (ImDrawList* list : {&window_a, &window_b, &layer_a, &layer_b, &empty}) {
      list->_ResetForNewFrame();
      list->PushClipRectFullScreen();
    }
    for (ImDrawList* list : {&window_a, &window_b, &layer_a, &layer_b}) {
      list->AddRectFilled(ImVec2(0, 0), ImVec2(10, 10), IM_COL32_WHITE);
    }
    frame_lists = {&window_a, &window_b};
    frame.Valid = true;
    frame.CmdLists = frame_lists.data();
    frame.CmdListsCount = static_cast<int>(frame_lists.size());
  }

  std::vector<const ImDrawList*> lists_of(const ImDrawData& draw) {
    return {draw.CmdLists, draw.CmdLists + draw.CmdListsCount};
  }

  ImDrawListSharedData shared;
  ImDrawList window_a{&shared}, window_b{&shared}, layer_a{&shared}, layer_b{&shared},
      empty{&shared};
  std::vector<ImDrawList*> frame_lists;
  ImDrawData frame;
  ComposedDraw composed;
};

TEST_F(ComposedDrawTest, EachLayerFollowsItsAnchorAndTheCountsFollowTheLists) {
  ImDrawList outside{&shared};
  const struct Case {
    const char* why;
    std::vector<DrawLayer> layers;
    std::vector<const ImDrawList*> expected;
  } cases[] = {
      {"no layers: the frame as it is", {}, {&window_a, &window_b}},
      {"over the first window, under the second",
       {{&window_a, &layer_a}},
       {&window_a, &layer_a, &window_b}},
      {"two over two windows, in the frame's order",
       {{&window_b, &layer_b}, {&window_a, &layer_a}},
       {&window_a, &layer_a, &window_b, &layer_b}},
      {"an anchor the frame does not draw", {{&outside, &layer_a}}, {&window_a, &window_b}},
      {"a layer with nothing to draw", {{&window_a, &empty}}, {&window_a, &window_b}},
  };
  for (const Case& c : cases) {
    const ImDrawData& draw = composed.compose(frame, c.layers);
    EXPECT_EQ(lists_of(draw), c.expected) << c.why;
    int vertices = 0, indices = 0;
    for (const ImDrawList* list : c.expected) {
      vertices += list->VtxBuffer.Size;
      indices += list->IdxBuffer.Size;
    }
    EXPECT_EQ(draw.TotalVtxCount, vertices) << c.why;
    EXPECT_EQ(draw.TotalIdxCount, indices) << c.why;
  }
  EXPECT_EQ(lists_of(frame), (std::vector<const ImDrawList*>{&window_a, &window_b}))
      << "the frame's own draw data is left as it was";
}

}  // namespace
}  // namespace morv_native::ui
