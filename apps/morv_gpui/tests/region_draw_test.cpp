// Regions drawn over the kept picture against the whole frame drawn
// afresh: the same pixels, whatever the kept picture held there, wherever a
// region cuts the draw commands' own clip edges, at every display scale.
// Frames are rasterised here with the renderer's own scissor arithmetic, so
// no GL is needed.
#include "ui/region_draw.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app_fixture.hpp"

namespace morv_native::testing {
namespace {

using ui::PixelRect;

// The renderer's scissor of a command, as it computes it: pixels from the
// clip rect, truncated, the rows counted from the bottom.
PixelRect scissor_of(const ImDrawCmd& cmd, const ImDrawData& draw) {
  const ImVec2 off = draw.DisplayPos, s = draw.FramebufferScale;
  const int fb_height = static_cast<int>(draw.DisplaySize.y * s.y);
  const ImVec2 lo((cmd.ClipRect.x - off.x) * s.x, (cmd.ClipRect.y - off.y) * s.y);
  const ImVec2 hi((cmd.ClipRect.z - off.x) * s.x, (cmd.ClipRect.w - off.y) * s.y);
  if (hi.x <= lo.x || hi.y <= lo.y) return {};
  const int x = static_cast<int>(lo.x), w = static_cast<int>(hi.x - lo.x);
  const int y_up = static_cast<int>(static_cast<float>(fb_height) - hi.y);
  const int h = static_cast<int>(hi.y - lo.y);
  return {x, fb_height - y_up - h, x + w, fb_height - y_up};
}

// Trivial, so that a picture is copied and compared as plain memory.
struct Rgba {
  float r, g, b, a;
  bool operator==(const Rgba&) const = default;
};
constexpr Rgba kBlack{0, 0, 0, 1};

// A framebuffer, drawn to as the renderer draws: each triangle fills the
// pixels whose centres it covers inside its command's scissor, blended over
// what is there in the order of the draw data. The vertex colour stands in
// for the texture: which triangle reaches which pixel is what matters.
class Picture {
 public:
  Picture(int width, int height)
      : width_(width), height_(height), pixels_(width * height, kBlack) {}

  void fill(const PixelRect& r, Rgba colour) {
    for (int y = std::max(r.y0, 0); y < std::min(r.y1, height_); ++y)
      for (int x = std::max(r.x0, 0); x < std::min(r.x1, width_); ++x) at(x, y) = colour;
  }

  void draw(const ImDrawData& data) {
    const ImVec2 off = data.DisplayPos, s = data.FramebufferScale;
    for (int n = 0; n < data.CmdListsCount; ++n) {
      const ImDrawList& list = *data.CmdLists[n];
      for (const ImDrawCmd& cmd : list.CmdBuffer) {
        const PixelRect scissor = scissor_of(cmd, data);
        if (scissor.empty()) continue;
        const ImDrawVert* v = list.VtxBuffer.Data + cmd.VtxOffset;
        const ImDrawIdx* idx = list.IdxBuffer.Data + cmd.IdxOffset;
        for (unsigned int t = 0; t + 2 < cmd.ElemCount; t += 3) {
          ImVec2 p[3];
          for (int k = 0; k < 3; ++k) p[k] = (v[idx[t + k]].pos - off) * s;
          triangle(p, v[idx[t]].col, scissor);
        }
      }
    }
  }

  // The first pixel that differs from `other`, as text; empty when none.
  std::string first_difference(const Picture& other) const {
    if (std::memcmp(pixels_.data(), other.pixels_.data(), pixels_.size() * sizeof(Rgba)) == 0)
      return {};
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x)
        if (!(pixels_[y * width_ + x] == other.pixels_[y * width_ + x]))
          return "pixel " + std::to_string(x) + "," + std::to_string(y);
    return {};
  }

 private:
  Rgba& at(int x, int y) { return pixels_[y * width_ + x]; }

  void triangle(const ImVec2 (&p)[3], ImU32 colour, const PixelRect& scissor) {
    const auto edge = [](ImVec2 a, ImVec2 b, ImVec2 c) {
      return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    };
    const float area = edge(p[0], p[1], p[2]);
    if (area == 0) return;
    const int x0 =
        std::max({scissor.x0, 0, static_cast<int>(std::floor(std::min({p[0].x, p[1].x, p[2].x})))});
    const int y0 =
        std::max({scissor.y0, 0, static_cast<int>(std::floor(std::min({p[0].y, p[1].y, p[2].y})))});
    const int x1 = std::min(
        {scissor.x1, width_, static_cast<int>(std::ceil(std::max({p[0].x, p[1].x, p[2].x})))});
    const int y1 = std::min(
        {scissor.y1, height_, static_cast<int>(std::ceil(std::max({p[0].y, p[1].y, p[2].y})))});
    const ImVec4 c = ImGui::ColorConvertU32ToFloat4(colour);
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        const ImVec2 centre(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
        const float w0 = edge(p[1], p[2], centre) * area, w1 = edge(p[2], p[0], centre) * area,
                    w2 = edge(p[0], p[1], centre) * area;
        if (w0 < 0 || w1 < 0 || w2 < 0) continue;
        Rgba& d = at(x, y);
        d = Rgba{c.x * c.w + d.r * (1 - c.w), c.y * c.w + d.g * (1 - c.w),
                 c.z * c.w + d.b * (1 - c.w), c.w + d.a * (1 - c.w)};
      }
    }
  }

  int width_, height_;
  std::vector<Rgba> pixels_;
};

class RegionDrawTest : public ::testing::Test {
 protected:
  static constexpr ImU32 kUnderFill = IM_COL32(15, 15, 15, 255);

  RegionDrawTest() { ui_.build_fonts(); }
  ~RegionDrawTest() override { ImGui::GetIO().DisplayFramebufferScale = ImVec2(1, 1); }

  // A window like Morv's: fills under fills (the screen, the window, its
  // central area), a sidebar, rows of text, a pane whose commands are
  // clipped to whole points (as the terminal's are), a strip clipped at
  // fractions of a point, and a toast window over it all.
  const ImDrawData& render(float scale) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1080, 720);
    io.DisplayFramebufferScale = ImVec2(scale, scale);
    ImGui::NewFrame();
    ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), io.DisplaySize,
                                                  IM_COL32(0, 0, 0, 255));
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("screen", nullptr, ImGuiWindowFlags_NoDecoration);
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->AddRectFilled(ImVec2(0, 0), io.DisplaySize, kUnderFill);
    list->AddRectFilled(ImVec2(298, 0), io.DisplaySize, IM_COL32(0, 0, 0, 255));
    list->AddRectFilled(ImVec2(0, 0), ImVec2(298, 720), IM_COL32(11, 13, 16, 255));
    for (int r = 0; r < 30; ++r)
      list->AddText(ImVec2(310, 40 + 20 * static_cast<float>(r)), IM_COL32(200, 200, 200, 255),
                    ("row " + std::to_string(r) + " of the agent's output").c_str());
    list->PushClipRect(ImVec2(320, 100), ImVec2(900, 400), true);
    list->AddRectFilled(ImVec2(0, 0), ImVec2(1080, 720), IM_COL32(30, 60, 90, 255));
    for (int r = 0; r < 15; ++r) {
      const float top = 100 + 20 * static_cast<float>(r);
      list->AddRectFilled(ImVec2(310, top), ImVec2(910, top + 10), IM_COL32(90, 20 * r, 40, 255));
      list->AddText(ImVec2(320, top), IM_COL32(220, 220, 120, 255), "$ make test");
    }
    list->PopClipRect();
    list->PushClipRect(ImVec2(330.5f, 450.25f), ImVec2(880.75f, 520.5f), true);
    list->AddRectFilled(ImVec2(0, 0), ImVec2(1080, 720), IM_COL32(120, 40, 160, 200));
    list->PopClipRect();
    ImGui::End();
    ImGui::SetNextWindowPos(ImVec2(700, 600));
    ImGui::SetNextWindowSize(ImVec2(200, 60));
    ImGui::Begin("toast", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::TextUnformatted("saved");
    ImGui::End();
    ImGui::Render();
    return *ImGui::GetDrawData();
  }

  static PixelRect pixels(const ImVec4& points, float scale) {
    return {static_cast<int>(points.x * scale), static_cast<int>(points.y * scale),
            static_cast<int>(points.z * scale), static_cast<int>(points.w * scale)};
  }

  HeadlessUi ui_;
};

TEST_F(RegionDrawTest, ARegionIsDrawnFromItsOwnTrianglesWithinItsPixels) {
  for (const float scale : {1.0f, 1.25f, 2.0f}) {
    SCOPED_TRACE(scale);
    const ImDrawData& frame = render(scale);
    const PixelRect rect = pixels(ImVec4(300, 259, 700, 281), scale);
    ui::RegionDraw region;
    const PixelRect rects[] = {rect};
    const ImDrawData& part = region.build(frame, rects, ui::RegionDraw::Under::Cleared);
    int vertices = 0;
    for (int n = 0; n < part.CmdListsCount; ++n) {
      vertices += part.CmdLists[n]->VtxBuffer.Size;
      for (const ImDrawCmd& cmd : part.CmdLists[n]->CmdBuffer) {
        const PixelRect s = scissor_of(cmd, part);
        EXPECT_TRUE(s.x0 >= rect.x0 && s.y0 >= rect.y0 && s.x1 <= rect.x1 && s.y1 <= rect.y1)
            << "a scissor of " << s.x0 << "," << s.y0 << ".." << s.x1 << "," << s.y1
            << " draws outside the region";
      }
    }
    EXPECT_GT(vertices, 0) << "the rows in the region are drawn";
    EXPECT_LT(vertices, frame.TotalVtxCount / 4) << "and little else";
  }
}

TEST_F(RegionDrawTest, FillsThatCannotShowInTheRegionAreLeftOut) {
  struct Case {
    const char* why;
    ImVec4 points;  // the region, in points
    int under_fill_vertices;
    int black_vertices;  // of the screen's and the central area's fills
  };
  const Case cases[] = {
      {"inside the central area, whose black fill covers the one under it, and is the "
       "cleared black over nothing else",
       ImVec4(400, 200, 600, 240), 0, 0},
      {"inside the sidebar, which its own fill covers", ImVec4(10, 200, 200, 240), 0, 0},
      {"across both, where no one fill covers the one under them, and the central area's "
       "black paints over it",
       ImVec4(200, 200, 400, 240), 4, 4},
  };
  for (const float scale : {1.0f, 1.25f}) {
    const ImDrawData& frame = render(scale);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.why) + " at scale " + std::to_string(scale));
      ui::RegionDraw region;
      const PixelRect rects[] = {pixels(c.points, scale)};
      const ImDrawData& part = region.build(frame, rects, ui::RegionDraw::Under::Cleared);
      int under = 0, black = 0;
      for (int n = 0; n < part.CmdListsCount; ++n) {
        for (const ImDrawVert& v : part.CmdLists[n]->VtxBuffer) {
          under += v.col == kUnderFill;
          black += v.col == IM_COL32(0, 0, 0, 255);
        }
      }
      EXPECT_EQ(under, c.under_fill_vertices);
      EXPECT_EQ(black, c.black_vertices);
    }
  }
}

TEST_F(RegionDrawTest, RegionsCuttingClipEdgesLeaveThePixelsOfAWholeRedraw) {
  struct Case {
    const char* why;
    std::vector<ImVec4> points;  // the regions, in points
  };
  const Case cases[] = {
      {"across the pane's top clip edge: the row a redraw after a resize lost",
       {ImVec4(300, 90, 950, 130)}},
      {"across its bottom clip edge", {ImVec4(300, 380, 950, 420)}},
      {"across its left clip edge", {ImVec4(300, 200, 340, 240)}},
      {"across its right clip edge, the column a redraw would lose", {ImVec4(880, 200, 920, 240)}},
      {"inside the pane, cutting no clip edge", {ImVec4(400, 200, 600, 240)}},
      {"across clip edges at fractions of a point", {ImVec4(320, 440, 900, 530)}},
      {"across the window's own edges", {ImVec4(0, 0, 1080, 30)}},
      {"an echoed character and the cursor's old place, in one call",
       {ImVec4(400, 200, 410, 215), ImVec4(700, 600, 720, 603)}},
  };
  // What the kept picture may hold where a region is drawn again: the
  // regions' own fills must paint over anything.
  const Rgba stale[] = {kBlack, Rgba{0.9f, 0.1f, 0.3f, 0.5f}};
  for (const float scale : {1.0f, 1.25f, 2.0f}) {
    const ImDrawData& frame = render(scale);
    const int width = static_cast<int>(frame.DisplaySize.x * scale);
    const int height = static_cast<int>(frame.DisplaySize.y * scale);
    Picture whole(width, height);
    whole.draw(frame);
    ui::RegionDraw region;
    Picture kept = whole;
    for (const Case& c : cases) {
      for (const Rgba& held : stale) {
        SCOPED_TRACE(std::string(c.why) + " at scale " + std::to_string(scale) + " over " +
                     (held == kBlack ? "black" : "another colour"));
        std::vector<PixelRect> rects;
        kept = whole;
        for (const ImVec4& p : c.points) {
          rects.push_back(pixels(p, scale));
          kept.fill(rects.back(), held);
        }
        kept.draw(region.build(frame, rects, ui::RegionDraw::Under::Anything));
        EXPECT_EQ(kept.first_difference(whole), "");
      }
    }
  }
}

TEST_F(RegionDrawTest, OnlyRegionsOverTheKeptPictureOpenWithAFillOfTheirOwn) {
  const ImDrawData& frame = render(1.0f);
  Picture whole(1080, 720);
  whole.draw(frame);
  const PixelRect all[] = {{0, 0, 1080, 720}};
  ui::RegionDraw region;
  Picture cleared(1080, 720);
  cleared.draw(region.build(frame, all, ui::RegionDraw::Under::Cleared));
  EXPECT_EQ(cleared.first_difference(whole), "") << "a whole frame over the cleared window";

  const PixelRect two[] = {{400, 200, 410, 215}, {700, 600, 720, 603}};
  const int over_cleared = region.build(frame, two, ui::RegionDraw::Under::Cleared).TotalVtxCount;
  const ImDrawData& over_kept = region.build(frame, two, ui::RegionDraw::Under::Anything);
  EXPECT_EQ(over_kept.TotalVtxCount, over_cleared + 2 * 4) << "one rectangle for each region";
  ASSERT_GT(over_kept.CmdListsCount, 0);
  const ImDrawList& first = *over_kept.CmdLists[0];
  EXPECT_EQ(first.VtxBuffer.Size, 4);
  EXPECT_EQ(first.VtxBuffer[0].col, ui::kClearColour) << "the first region's own fill comes first";
}

}  // namespace
}  // namespace morv_native::testing
