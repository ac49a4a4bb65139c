// The drawing primitives, checked on what they put into a draw list:
// popover placement, one-line truncation and the agent mark's geometry and
// colours at given times.
#include "views/draw.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "app_fixture.hpp"
#include "ui/text.hpp"

namespace morv_native::testing {
namespace {

class DrawTest : public ::testing::Test {
 protected:
  DrawTest() {
    fonts_ = ui::Fonts::load(*ImGui::GetIO().Fonts, 1.0f, ui::ToolkitDeps{});
    ui_.build_fonts();
  }

  // Runs `draw` inside a window covering the display; returns its list.
  template <class F>
  const ImDrawList* draw(F&& body) {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(1080, 720));
    ImGui::Begin("canvas", nullptr, ImGuiWindowFlags_NoDecoration);
    list_start_ = ImGui::GetWindowDrawList()->VtxBuffer.Size;
    ui::FrameInput input;
    ui::Context ctx(input, fonts_, repaint_, nullptr);
    body(ctx, ImGui::GetWindowDrawList());
    const ImDrawList* list = ImGui::GetWindowDrawList();
    ImGui::End();
    ImGui::Render();
    return list;
  }

  // Vertices added by the body with exactly this colour.
  std::vector<ImVec2> vertices(const ImDrawList* list, ImU32 colour) const {
    std::vector<ImVec2> out;
    for (int i = list_start_; i < list->VtxBuffer.Size; ++i) {
      if (list->VtxBuffer[i].col == colour) out.push_back(list->VtxBuffer[i].pos);
    }
    return out;
  }

  HeadlessUi ui_;
  ui::Fonts fonts_;
  ui::RepaintSignal repaint_;
  int list_start_ = 0;
};

float distance(ImVec2 a, ImVec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

// A stroked circle's vertices lie on both sides of its centre line (the
// line's width and anti-aliasing fringe); their mean distance is the radius.
float mean_distance(const std::vector<ImVec2>& points, ImVec2 centre) {
  float sum = 0;
  for (const ImVec2& p : points) sum += distance(p, centre);
  return sum / static_cast<float>(points.size());
}

TEST(Popover, OpensBesideTheAnchorAndStaysTenPointsInside) {
  const ImRect screen(0, 0, 1080, 720);
  const ImVec2 size(224, 186);
  struct Case {
    const char* why;
    ImVec2 anchor;
    ImVec2 expected;
  };
  const Case cases[] = {
      {"room to the right and below", {100, 100}, {108, 108}},
      {"near the right edge it opens to the left", {1000, 100}, {1000 - 224 - 8, 108}},
      {"near the bottom edge it opens upwards", {100, 700}, {108, 700 - 186 - 8}},
      {"a corner still leaves ten points", {2, 2}, {10, 10}},
      {"the far corner keeps ten points", {1079, 719}, {1080 - 10 - 224, 720 - 10 - 186}},
  };
  for (const Case& c : cases) {
    const ImVec2 at = anchored_popover_pos(screen, c.anchor, size);
    EXPECT_FLOAT_EQ(at.x, c.expected.x) << c.why;
    EXPECT_FLOAT_EQ(at.y, c.expected.y) << c.why;
  }
  const ImVec2 tiny = anchored_popover_pos(ImRect(0, 0, 100, 100), ImVec2(50, 50), size);
  EXPECT_TRUE(std::isfinite(tiny.x) && std::isfinite(tiny.y)) << "a screen too small still answers";
}

TEST_F(DrawTest, TruncatedTextEndsInAnEllipsisAndStaysInsideItsRectangle) {
  const ImFont* font = fonts_.get(ui::Family::Proportional, 12);
  const std::string name = "a-very-long-worktree-name-that-cannot-fit";
  EXPECT_EQ(ui::fit_one_line(font, "short", 200), "short");
  const std::string cut = ui::fit_one_line(font, name, 80);
  EXPECT_TRUE(cut.ends_with("…"));
  EXPECT_LE(ui::text_width(font, cut), 80.0f);
  EXPECT_EQ(ui::fit_one_line(font, "日本語のテキスト", 40).substr(0, 3), "日")
      << "cut between characters";

  const ImRect rect(100, 100, 180, 120);
  const ImU32 colour = ui::to_imgui(ui::hex(0xD8DDE5));
  const ImDrawList* list = nullptr;
  // Nothing spills out, even from a rectangle lower than the line.
  for (const ImRect& r : {rect, ImRect(100, 100, 180, 106)}) {
    list = draw([&](const ui::Context& ctx, ImDrawList*) {
      paint_truncated_text(ctx, r, name, font, ui::hex(0xD8DDE5), HAlign::Left);
    });
    const auto glyphs = vertices(list, colour);
    ASSERT_FALSE(glyphs.empty());
    for (const ImVec2& v : glyphs) {
      EXPECT_TRUE(v.x >= r.Min.x && v.x <= r.Max.x && v.y >= r.Min.y && v.y <= r.Max.y)
          << v.x << "," << v.y;
    }
  }

  list = draw([&](const ui::Context& ctx, ImDrawList*) {
    paint_truncated_text(ctx, ImRect(100, 100, 100.5f, 120), name, font, ui::hex(0xD8DDE5),
                         HAlign::Left);
  });
  EXPECT_TRUE(vertices(list, colour).empty()) << "a rectangle under one point draws nothing";
}

// Letter spacing goes between characters, not after the last, and moves
// each drawn character along by it.
TEST_F(DrawTest, SpacedTextIsWiderByItsSpacingBetweenCharacters) {
  const ImFont* font = fonts_.get(ui::Family::Monospace, 12);
  EXPECT_FLOAT_EQ(ui::spaced_text_width(font, "CODING AGENT", 1.4f),
                  ui::text_width(font, "CODING AGENT") + 11 * 1.4f);
  EXPECT_FLOAT_EQ(ui::spaced_text_width(font, "A", 1.4f), ui::text_width(font, "A"));
  const ImU32 colour = ui::to_imgui(ui::hex(0x6F7886));
  auto drawn_width = [&](float spacing) {
    const ImDrawList* list = draw([&](const ui::Context&, ImDrawList* l) {
      ui::add_spaced_text(l, font, ImVec2(100, 100), colour, "AB", spacing);
    });
    float lo = FLT_MAX, hi = -FLT_MAX;
    for (const ImVec2& v : vertices(list, colour)) {
      lo = std::min(lo, v.x);
      hi = std::max(hi, v.x);
    }
    return hi - lo;
  };
  EXPECT_NEAR(drawn_width(10) - drawn_width(0), 10, 0.01f);
}

TEST_F(DrawTest, WorkingMarkBreathesAndCirclesWithTime) {
  const ImVec2 c(200, 200);
  const morv_core::AgentKind claude = morv_core::AgentKind::Claude{};
  const ImDrawList* list = draw([&](const ui::Context&, ImDrawList* p) {
    paint_agent_mark(p, fonts_, claude, AgentMarkState::Working, false, c, 0.0);
  });
  // At time 0: v = 0.5, so the ring has radius 7.75 and alpha 125, and the
  // circling dot sits at (cx + 7.5, cy).
  const auto ring = vertices(list, ui::to_imgui(ui::with_alpha(ui::hex(0xD97757), 125)));
  ASSERT_FALSE(ring.empty());
  EXPECT_NEAR(mean_distance(ring, c), 7.75f, 0.1f);
  const auto opaque = vertices(list, ui::to_imgui(ui::hex(0xD97757)));
  const bool dot_at_start = std::any_of(opaque.begin(), opaque.end(), [&](ImVec2 v) {
    return distance(v, ImVec2(c.x + 7.5f, c.y)) <= 1.35f + 0.5f && distance(v, c) > 6.0f;
  });
  EXPECT_TRUE(dot_at_start);

  // A quarter period later (time π/8) sin(4t) = 1: radius 8.5, alpha 170.
  list = draw([&](const ui::Context&, ImDrawList* p) {
    paint_agent_mark(p, fonts_, claude, AgentMarkState::Working, false, c, M_PI / 8);
  });
  const auto wide = vertices(list, ui::to_imgui(ui::with_alpha(ui::hex(0xD97757), 170)));
  ASSERT_FALSE(wide.empty());
  EXPECT_NEAR(mean_distance(wide, c), 8.5f, 0.1f);
}

TEST_F(DrawTest, StateColoursOfTheMark) {
  const ImVec2 c(300, 300);
  struct Case {
    const char* why;
    AgentMarkState state;
    bool dirty;
    std::vector<std::pair<ui::Color32, float>>
        present;  // colour, distance of its vertices from (bx, by) or c
    std::vector<ui::Color32> absent;
  };
  const ui::Color32 claude = ui::hex(0xD97757);
  const Case cases[] = {
      {"Idle: the emblem at 72 % opacity, no ring",
       AgentMarkState::Idle,
       false,
       {{ui::at_opacity(claude, 0.72f), 5.5f}},
       {claude, ui::hex(0x6BBF7A), ui::hex(0xE06C75)}},
      {"Failed: full colour emblem, red ring and badge",
       AgentMarkState::Failed,
       false,
       {{claude, 5.5f}, {ui::hex(0xE06C75), 8.0f}},
       {ui::at_opacity(claude, 0.72f)}},
      {"Finished: green ring and badge",
       AgentMarkState::Finished,
       false,
       {{ui::hex(0x6BBF7A), 8.0f}},
       {ui::hex(0xE06C75)}},
      {"dirty: an amber dot", AgentMarkState::Idle, true, {{ui::hex(0xD9A441), 9.5f}}, {}},
  };
  for (const Case& k : cases) {
    const ImDrawList* list = draw([&](const ui::Context&, ImDrawList* p) {
      paint_agent_mark(p, fonts_, morv_core::AgentKind::Claude{}, k.state, k.dirty, c, 1.0);
    });
    for (const auto& [colour, reach] : k.present) {
      const auto found = vertices(list, ui::to_imgui(colour));
      ASSERT_FALSE(found.empty()) << k.why;
      for (const ImVec2& v : found) EXPECT_LE(distance(v, c), reach + 2.5f) << k.why;
    }
    for (const ui::Color32 colour : k.absent) {
      EXPECT_TRUE(vertices(list, ui::to_imgui(colour)).empty()) << k.why;
    }
  }
}

TEST_F(DrawTest, MenuRowsAreAtMost240WideAndDangerRowsAlwaysRed) {
  ImVec2 row_size;
  const ImDrawList* list = draw([&](const ui::Context& ctx, ImDrawList*) {
    menu_button(ctx, "Remove project", true);
    row_size = ImGui::GetItemRectSize();
  });
  EXPECT_FLOAT_EQ(row_size.x, 240);
  EXPECT_FLOAT_EQ(row_size.y, 28);
  EXPECT_FALSE(vertices(list, ui::to_imgui(ui::hex(0xE06C75))).empty()) << "red text, not hovered";
  EXPECT_TRUE(vertices(list, ui::to_imgui(ui::with_alpha(ui::hex(0xE06C75), 30))).empty())
      << "no hover fill without the pointer";
}

TEST_F(DrawTest, HeaderTabReportsTheFrameItWasClickedIn) {
  ImGuiIO& io = ImGui::GetIO();
  ImRect tab;
  std::vector<bool> clicked;
  auto frame = [&](bool down) {
    io.MousePos = tab.GetWidth() > 0 ? tab.GetCenter() : ImVec2(-FLT_MAX, -FLT_MAX);
    io.MouseDown[0] = down;
    draw([&](const ui::Context& ctx, ImDrawList*) {
      clicked.push_back(header_tab(ctx, "Changes", true));
      tab = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    });
  };
  frame(false);
  frame(false);
  frame(true);
  frame(false);
  frame(false);
  EXPECT_EQ(clicked, (std::vector<bool>{false, false, false, true, false}));
}

}  // namespace
}  // namespace morv_native::testing
