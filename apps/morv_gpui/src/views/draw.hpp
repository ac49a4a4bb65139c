// The small drawing functions that fix the application's look: form
// labels, buttons, header tabs, menu rows, centred text, one-line truncated
// text, a text measure, the placement of popovers, chevrons and the agent
// mark. Free functions with no state; they draw into the current ImGui
// window (the "region") or a given draw list, on the UI thread.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <string_view>

#include "morv_core/agent_kind.hpp"
#include "ui/colour.hpp"
#include "ui/context.hpp"

namespace morv_native {

enum class AgentMarkState : std::uint8_t { Failed = 0, Finished = 1, Idle = 2, Working = 3 };

ui::Color32 agent_colour(const morv_core::AgentKind& agent);

enum class HAlign { Left, Center, Right };

// The application's two text families at `points`.
ImFont* proportional(const ui::Context& ctx, float points);
ImFont* monospace(const ui::Context& ctx, float points);

// How a styled button looks: its text, one fill for every state, and a
// 1-point border unless the border is transparent; the corners have a
// radius of 6.
struct ButtonLook {
  float points = 12;  // proportional font
  ui::Color32 text;
  ui::Color32 fill = ui::kTransparent;
  ui::Color32 border = ui::kTransparent;
};

// A button at the cursor, `size` as ImGui's (a zero extent fits the label);
// true when clicked, or activated as by a click (keyboard).
bool styled_button(const ui::Context& ctx, std::string_view label, const ButtonLook& look,
                   ImVec2 size = ImVec2(0, 0));

void field_label(const ui::Context& ctx, std::string_view text);
bool primary_button(const ui::Context& ctx, std::string_view text);
// Both centred across the region `width` points wide that starts at the
// cursor; the cursor ends under them at the region's left edge.
void centered_desc(const ui::Context& ctx, std::string_view text, float width);
void semibold_centered(const ui::Context& ctx, std::string_view text, float width);
float text_width_no_wrap(const ui::Context& ctx, std::string_view text, const ImFont* font);
void paint_truncated_text(const ui::Context& ctx, const ImRect& rect, std::string_view text,
                          const ImFont* font, ui::Color32 colour, HAlign align);
// The same, for a text whose width in `font` (`text_width_no_wrap`) is known.
void paint_truncated_text(const ui::Context& ctx, const ImRect& rect, std::string_view text,
                          float text_width, const ImFont* font, ui::Color32 colour, HAlign align);
bool header_tab(const ui::Context& ctx, std::string_view text, bool selected);
// A menu row `kMenuRowHeight` points tall.
inline constexpr float kMenuRowHeight = 28;
bool menu_button(const ui::Context& ctx, std::string_view text, bool danger);

// The top-left corner of a popover of `size` opened beside `anchor`, kept
// 10 points inside `screen`. A screen too small for the popover gets the
// lower bound of each range (never fails).
ImVec2 anchored_popover_pos(const ImRect& screen, ImVec2 anchor, ImVec2 size);
// A primary click happened this frame outside `rect` (its edge is inside).
bool clicked_outside(const ui::FrameInput& input, const ImRect& rect);

// A chevron about 7 points across around `centre`: pointing right while
// `folded`, else down.
void paint_chevron(ImDrawList* list, ImVec2 centre, bool folded, ui::Color32 colour);

// The agent's emblem with its turn state, about 10 points across around
// `centre`; `time` in seconds drives the Working animation.
void paint_agent_mark(ImDrawList* painter, const ui::Fonts& fonts,
                      const morv_core::AgentKind& agent, AgentMarkState state, bool dirty,
                      ImVec2 centre, double time);

}  // namespace morv_native
