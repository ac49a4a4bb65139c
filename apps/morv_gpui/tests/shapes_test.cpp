// Strokes and stamped discs against ImGui's own drawing of the same shapes:
// the same vertices (to within rounding), texture coordinates, colours and
// indices, whatever the direction, thickness, radius, place and the draw
// list's anti-aliasing. Rules along an axis lie on the pixel grid.
#include "ui/shapes.hpp"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cmath>
#include <functional>
#include <string>

#include "app_fixture.hpp"
#include "ui/fonts.hpp"

namespace morv_native::testing {
namespace {

class Shapes : public ::testing::Test {
 protected:
  Shapes() {
    fonts_ = ui::Fonts::load(*ImGui::GetIO().Fonts, 1.0f, ui::ToolkitDeps{});
    ui_.build_fonts();
    ImGui::GetIO().DisplaySize = ImVec2(1080, 720);
    // The shared data (line textures, circle sides) is set up per frame.
    ImGui::NewFrame();
  }
  ~Shapes() override { ImGui::EndFrame(); }

  // What `draw` puts into an empty list with `flags`, after `before`
  // vertices of something else.
  struct Drawn {
    ImVector<ImDrawVert> vertices;
    ImVector<ImDrawIdx> indices;
  };
  Drawn drawn(ImDrawListFlags flags, const std::function<void(ImDrawList*)>& draw, int before = 0) {
    ImDrawList list(ImGui::GetDrawListSharedData());
    list._ResetForNewFrame();
    list.Flags = flags;
    for (int i = 0; i < before; ++i) list.AddRectFilled(ImVec2(0, 0), ImVec2(1, 1), IM_COL32_WHITE);
    const int first_vertex = list.VtxBuffer.Size;
    const int first_index = list.IdxBuffer.Size;
    draw(&list);
    Drawn out;
    for (int i = first_vertex; i < list.VtxBuffer.Size; ++i)
      out.vertices.push_back(list.VtxBuffer[i]);
    for (int i = first_index; i < list.IdxBuffer.Size; ++i)
      out.indices.push_back(list.IdxBuffer[i]);
    return out;
  }

  static void expect_same(const Drawn& ours, const Drawn& imgui, const std::string& what) {
    ASSERT_EQ(ours.vertices.Size, imgui.vertices.Size) << what;
    ASSERT_EQ(ours.indices.Size, imgui.indices.Size) << what;
    ASSERT_GT(imgui.vertices.Size, 0) << what;
    for (int i = 0; i < imgui.vertices.Size; ++i) {
      const ImDrawVert& a = ours.vertices[i];
      const ImDrawVert& b = imgui.vertices[i];
      EXPECT_NEAR(a.pos.x, b.pos.x, 1e-3f) << what << " vertex " << i;
      EXPECT_NEAR(a.pos.y, b.pos.y, 1e-3f) << what << " vertex " << i;
      EXPECT_EQ(a.uv.x, b.uv.x) << what << " vertex " << i;
      EXPECT_EQ(a.uv.y, b.uv.y) << what << " vertex " << i;
      EXPECT_EQ(a.col, b.col) << what << " vertex " << i;
    }
    for (int i = 0; i < imgui.indices.Size; ++i) {
      EXPECT_EQ(ours.indices[i], imgui.indices[i]) << what << " index " << i;
    }
  }

  HeadlessUi ui_;
  ui::Fonts fonts_;
};

constexpr ImU32 kColour = IM_COL32(0x6F, 0x78, 0x86, 0xC0);

TEST_F(Shapes, StrokesAlongEitherAxisAreImGuisOwn) {
  struct Case {
    ImVec2 a, b;
    float thickness;
  };
  const Case cases[] = {
      {{10, 20.5f}, {200, 20.5f}, 1.0f},         // a separator
      {{300, 7}, {12.25f, 7}, 1.0f},             // drawn leftwards
      {{40.5f, 10}, {40.5f, 90}, 1.1f},          // a divider
      {{33, 80}, {33, 79}, 1.35f},               // a short stroke upwards
      {{100.2f, 100.7f}, {108, 100.7f}, 1.25f},  // an icon's bar
      {{5, 5}, {5, 300}, 2.0f},
  };
  const ImDrawListFlags flag_sets[] = {ImGui::GetDrawListSharedData()->InitialFlags,
                                       ImDrawListFlags_AntiAliasedLines, ImDrawListFlags_None};
  for (const ImDrawListFlags flags : flag_sets) {
    for (const Case& c : cases) {
      const std::string what = "line (" + std::to_string(c.a.x) + "," + std::to_string(c.a.y) +
                               ")-(" + std::to_string(c.b.x) + "," + std::to_string(c.b.y) +
                               ") thickness " + std::to_string(c.thickness) + " flags " +
                               std::to_string(flags);
      // Twice over, the second from the kept stamp, after other vertices.
      for (const int before : {0, 3}) {
        expect_same(
            drawn(
                flags, [&](ImDrawList* l) { ui::add_stroke(l, c.a, c.b, kColour, c.thickness); },
                before),
            drawn(
                flags, [&](ImDrawList* l) { l->AddLine(c.a, c.b, kColour, c.thickness); }, before),
            what);
      }
    }
  }
}

// A list past 65,536 vertices starts a command whose indices count from
// its own first vertex; a stamp that crosses there must follow.
TEST_F(Shapes, AStampCrossingTheSixteenBitIndexRangeStartsOverAsImGuiDoes) {
  const ImDrawListFlags flags =
      ImGui::GetDrawListSharedData()->InitialFlags | ImDrawListFlags_AllowVtxOffset;
  const int before = (1 << 16) / 4 - 1;  // rectangles of four vertices
  expect_same(drawn(
                  flags,
                  [](ImDrawList* l) {
                    ui::add_disc(l, {40, 40}, 3, kColour);
                  },
                  before),
              drawn(
                  flags,
                  [](ImDrawList* l) {
                    l->AddCircleFilled({40, 40}, 3, kColour);
                  },
                  before),
              "a disc across the index range");
  expect_same(drawn(
                  flags,
                  [](ImDrawList* l) {
                    ui::add_stroke(l, {0, 9.5f}, {90, 9.5f}, kColour);
                  },
                  before),
              drawn(
                  flags,
                  [](ImDrawList* l) {
                    l->AddLine({0, 9.5f}, {90, 9.5f}, kColour);
                  },
                  before),
              "a line across the index range");
}

TEST_F(Shapes, DiscsOfEveryUsedSizeAreImGuisOwn) {
  const ImDrawListFlags flag_sets[] = {ImGui::GetDrawListSharedData()->InitialFlags,
                                       ImDrawListFlags_None};
  for (const ImDrawListFlags flags : flag_sets) {
    for (const float radius : {0.65f, 1.2f, 1.35f, 1.8f, 3.0f, 3.1f, 11.0f, 80.0f}) {
      for (const ImVec2 centre : {ImVec2(20, 30), ImVec2(517.5f, 211.25f)}) {
        const std::string what = "disc of radius " + std::to_string(radius) + " at " +
                                 std::to_string(centre.x) + " flags " + std::to_string(flags);
        expect_same(
            drawn(flags, [&](ImDrawList* l) { ui::add_disc(l, centre, radius, kColour); }),
            drawn(flags, [&](ImDrawList* l) { l->AddCircleFilled(centre, radius, kColour); }),
            what);
      }
    }
  }
}

// ImGui centres a line on the given coordinates plus half a point, with an
// anti-aliased fringe: a 1-point rule at a pixel's centre came out as two
// pixels at half strength.
TEST(Rules, AlongAnAxisTheyCoverWholePixels) {
  struct Case {
    ImVec2 a, b;
    float thickness, scale;
    ImRect want;  // in points
    const char* what;
  };
  const Case cases[] = {
      {{300, 69.5f}, {858, 69.5f}, 1, 1, {300, 69, 858, 70}, "a separator on a pixel's centre"},
      {{521.5f, 32}, {521.5f, 688}, 1, 1, {521, 32, 522, 688}, "a vertical one"},
      {{858, 69.5f}, {300, 69.5f}, 1, 1, {300, 69, 858, 70}, "drawn leftwards"},
      {{10, 20}, {40, 20}, 1, 1, {10, 20, 40, 21}, "from halfway, the later pixel"},
      {{10.3f, 20.2f}, {39.6f, 20.2f}, 1, 1, {10, 20, 40, 21}, "ends and edges round"},
      {{10, 7.5f}, {20, 7.5f}, 1.25f, 1, {10, 7, 20, 8}, "an icon's bar, one pixel"},
      {{10, 7.5f}, {20, 7.5f}, 0.75f, 1, {10, 7, 20, 8}, "never thinner than a pixel"},
      {{10, 7}, {20, 7}, 2, 1, {10, 6, 20, 8}, "two pixels about a boundary"},
      {{10, 69.5f}, {20, 69.5f}, 1, 2, {10, 69, 20, 70}, "scale 2: two pixels"},
      {{10, 69.5f}, {20, 69.5f}, 1, 1.5f, {10, 68 + 2 / 3.0f, 20, 70}, "scale 1.5: two pixels"},
      {{10.1f, 5},
       {10.1f, 9},
       1,
       1.5f,
       {28 / 3.0f, 16 / 3.0f, 32 / 3.0f, 28 / 3.0f},
       "scale 1.5, vertical"},
  };
  for (const Case& c : cases) {
    const auto got = ui::rule_rect(c.a, c.b, c.thickness, c.scale);
    ASSERT_TRUE(got) << c.what;
    EXPECT_FLOAT_EQ(got->Min.x, c.want.Min.x) << c.what;
    EXPECT_FLOAT_EQ(got->Min.y, c.want.Min.y) << c.what;
    EXPECT_FLOAT_EQ(got->Max.x, c.want.Max.x) << c.what;
    EXPECT_FLOAT_EQ(got->Max.y, c.want.Max.y) << c.what;
    for (const float edge : {got->Min.x, got->Min.y, got->Max.x, got->Max.y}) {
      EXPECT_FLOAT_EQ(edge * c.scale, std::round(edge * c.scale)) << c.what << ": a whole pixel";
    }
  }
  EXPECT_FALSE(ui::rule_rect({3, 4}, {9, 12}, 1, 1)) << "a slanted line";
  EXPECT_FALSE(ui::rule_rect({3, 4}, {9, 4}, 0, 1)) << "no thickness";
}

TEST_F(Shapes, ARuleIsItsPixelRectangleInItsColour) {
  const ImDrawListFlags flags = ImGui::GetDrawListSharedData()->InitialFlags;
  const Drawn rule = drawn(flags, [](ImDrawList* l) {
    ui::add_line(l, {300, 69.5f}, {858, 69.5f}, kColour);
  });
  ASSERT_EQ(rule.vertices.Size, 4);
  ImRect covered(rule.vertices[0].pos, rule.vertices[0].pos);
  for (const ImDrawVert& v : rule.vertices) {
    covered.Add(v.pos);
    EXPECT_EQ(v.col, kColour) << "no fringe";
  }
  EXPECT_FLOAT_EQ(covered.Min.x, 300);
  EXPECT_FLOAT_EQ(covered.Min.y, 69);
  EXPECT_FLOAT_EQ(covered.Max.x, 858);
  EXPECT_FLOAT_EQ(covered.Max.y, 70);
}

TEST_F(Shapes, OtherLinesAndInvisibleShapesAreLeftToImGui) {
  const ImDrawListFlags flags = ImGui::GetDrawListSharedData()->InitialFlags;
  expect_same(drawn(flags,
                    [](ImDrawList* l) {
                      ui::add_line(l, {3, 4}, {9, 12}, kColour, 1.35f);
                    }),
              drawn(flags,
                    [](ImDrawList* l) {
                      l->AddLine({3, 4}, {9, 12}, kColour, 1.35f);
                    }),
              "a slanted line");
  const ImU32 clear = kColour & ~IM_COL32_A_MASK;
  EXPECT_EQ(drawn(flags,
                  [&](ImDrawList* l) {
                    ui::add_line(l, {0, 1}, {9, 1}, clear);
                  })
                .vertices.Size,
            0);
  EXPECT_EQ(drawn(flags,
                  [&](ImDrawList* l) {
                    ui::add_disc(l, {5, 5}, 2, clear);
                  })
                .vertices.Size,
            0);
  EXPECT_EQ(drawn(flags,
                  [](ImDrawList* l) {
                    ui::add_disc(l, {5, 5}, 0, kColour);
                  })
                .vertices.Size,
            0);
}

}  // namespace
}  // namespace morv_native::testing
