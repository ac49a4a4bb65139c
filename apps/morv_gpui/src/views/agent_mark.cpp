// The agent mark: the agent's emblem in its colour, the turn state drawn
// over it and the dirty dot. The painter draws in call order, so overlays
// lie on top of the emblem.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "ui/shapes.hpp"
#include "ui/text.hpp"
#include "views/draw.hpp"
#include "views/palette.hpp"

namespace morv_native {

namespace {

void line(ImDrawList* p, ImVec2 a, ImVec2 b, ui::Color32 c, float width) {
  ui::add_stroke(p, a, b, ui::to_imgui(c), width);
}

// ImGui strokes a circle half a point inside the radius it is given.
void ring(ImDrawList* p, ImVec2 centre, float radius, ui::Color32 c, float width) {
  p->AddCircle(centre, radius + 0.5f, ui::to_imgui(c), 0, width);
}

void dot(ImDrawList* p, ImVec2 centre, float radius, ui::Color32 c) {
  ui::add_disc(p, centre, radius, ui::to_imgui(c));
}

void emblem(ImDrawList* p, const ui::Fonts& fonts, const morv_core::AgentKind& agent, ImVec2 c,
            ui::Color32 colour) {
  const float cx = c.x, cy = c.y;
  if (agent.is<morv_core::AgentKind::Pi>()) {
    const ImFont* font = fonts.get(ui::Family::Monospace, 11);
    const char* pi = "π";
    const float size = ui::font_size(font);
    const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0, pi);
    p->AddText(font, size, ImVec2(cx - extent.x * 0.5f, cy - 0.5f - extent.y * 0.5f),
               ui::to_imgui(colour), pi);
  } else if (agent.is<morv_core::AgentKind::Codex>()) {
    const ImVec2 up[3] = {{cx, cy - 4.5f}, {cx + 3.897f, cy + 2.25f}, {cx - 3.897f, cy + 2.25f}};
    const ImVec2 down[3] = {{cx, cy + 4.5f}, {cx + 3.897f, cy - 2.25f}, {cx - 3.897f, cy - 2.25f}};
    for (const ImVec2* t : {up, down}) {
      for (int i = 0; i < 3; ++i) line(p, t[i], t[(i + 1) % 3], colour, 1.05f);
    }
    ring(p, c, 2.0f, colour, 1.0f);
  } else if (agent.is<morv_core::AgentKind::Claude>()) {
    for (int i = 0; i < 8; ++i) {
      const float a = static_cast<float>(i) * std::numbers::pi_v<float> / 4.0f;
      const ImVec2 dir(std::cos(a), std::sin(a));
      line(p, ImVec2(cx + dir.x * 1.5f, cy + dir.y * 1.5f),
           ImVec2(cx + dir.x * 5.0f, cy + dir.y * 5.0f), colour, 1.15f);
    }
    dot(p, c, 1.3f, colour);
  } else {
    // Outline inside the rectangle: the stroke's centre lies half a point in.
    p->AddRect(ImVec2(cx - 5.0f + 0.5f, cy - 4.0f + 0.5f),
               ImVec2(cx + 5.0f - 0.5f, cy + 4.0f - 0.5f), ui::to_imgui(colour), 1.5f, 0, 1.0f);
    line(p, ImVec2(cx - 2.5f, cy - 1.5f), ImVec2(cx - 0.5f, cy), colour, 1.0f);
    line(p, ImVec2(cx - 0.5f, cy), ImVec2(cx - 2.5f, cy + 1.5f), colour, 1.0f);
  }
}

}  // namespace

void paint_agent_mark(ImDrawList* p, const ui::Fonts& fonts, const morv_core::AgentKind& agent,
                      AgentMarkState state, bool dirty, ImVec2 c, double time) {
  const ui::Color32 opaque = agent_colour(agent);
  const ui::Color32 colour = state == AgentMarkState::Idle ? ui::at_opacity(opaque, 0.72f) : opaque;
  emblem(p, fonts, agent, c, colour);

  switch (state) {
    case AgentMarkState::Idle:
      break;
    case AgentMarkState::Working: {
      const double v = (std::sin(4.0 * time) + 1.0) / 2.0;
      const auto alpha = static_cast<std::uint8_t>(std::min(255.0, std::floor(80.0 + 90.0 * v)));
      ring(p, c, static_cast<float>(7.0 + 1.5 * v), ui::with_alpha(opaque, alpha), 1.0f);
      dot(p,
          ImVec2(c.x + static_cast<float>(7.5 * std::cos(4.5 * time)),
                 c.y + static_cast<float>(7.5 * std::sin(4.5 * time))),
          1.35f, opaque);
      break;
    }
    case AgentMarkState::Finished:
    case AgentMarkState::Failed: {
      const bool finished = state == AgentMarkState::Finished;
      const ui::Color32 status = finished ? colour::kSuccess : colour::kDanger;
      ring(p, c, 7.2f, status, 1.0f);
      const ImVec2 b(c.x + 5.3f, c.y + 5.0f);
      dot(p, b, 3.1f, status);
      if (finished) {
        line(p, ImVec2(b.x - 1.5f, b.y), ImVec2(b.x - 0.3f, b.y + 1.2f), ui::kBlack, 1.0f);
        line(p, ImVec2(b.x - 0.3f, b.y + 1.2f), ImVec2(b.x + 1.7f, b.y - 1.2f), ui::kBlack, 1.0f);
      } else {
        line(p, ImVec2(b.x, b.y - 1.5f), ImVec2(b.x, b.y + 0.5f), ui::kBlack, 1.0f);
        dot(p, ImVec2(b.x, b.y + 1.7f), 0.65f, ui::kBlack);
      }
      break;
    }
  }

  if (dirty) {
    const ImVec2 d(c.x - 5.5f, c.y - 5.2f);
    dot(p, d, 1.8f, colour::kAttention);
    ring(p, d, 1.8f, colour::kWindowBackground, 0.8f);
  }
}

}  // namespace morv_native
