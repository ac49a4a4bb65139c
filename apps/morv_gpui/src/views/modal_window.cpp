#include "views/modal_window.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "ui/area.hpp"
#include "views/draw.hpp"
#include "views/modal_forms.hpp"
#include "views/palette.hpp"

namespace morv_native {

namespace {

constexpr float kWindowWidth = 482;

// The middle of a range, or of its two bounds when it is empty.
float clamp_or_middle(float v, float lo, float hi) {
  if (lo > hi) return (lo + hi) * 0.5f;
  return std::clamp(v, lo, hi);
}

}  // namespace

void show_modal_window(const ui::Context& ctx, ModalState& modal,
                       const morv_core::RuntimeSnapshot& snapshot, ViewRequests& requests) {
  if (!modal.shown.is_open()) return;
  const ImRect screen = ctx.screen_rect();
  // A form taller than its estimate is placed by its own height, so that it
  // stays on the screen.
  const ImVec2 size(kWindowWidth, std::max(modal_placement_height(modal), modal.form_height));
  const float half_width = kWindowWidth / 2;
  ui::AreaOptions options;
  if (modal.centered) {
    options.pos = ImVec2(clamp_or_middle(modal.anchor.x, screen.Min.x + 10 + half_width,
                                         screen.Max.x - 10 - half_width),
                         clamp_or_middle(modal.anchor.y, screen.Min.y + 10 + size.y / 2,
                                         screen.Max.y - 10 - size.y / 2));
    options.pivot = ImVec2(0.5f, 0.5f);
  } else {
    options.pos = anchored_popover_pos(screen, modal.anchor, size);
  }
  options.layer = ui::Layer::Middle;
  options.fade_in = &ctx;
  options.frame = {colour::kWindowBackground,
                   1.0f,
                   colour::kBorder,
                   14,
                   ui::Margin{},
                   ui::Shadow{ImVec2(0, 16), 48, 0, ui::with_alpha(ui::kBlack, 160)}};
  // The window is as large as the form it holds, as the form was drawn in
  // the previous frame; a form's first frame (still faded out) takes the
  // estimate. A form that grew or shrank is drawn again at once.
  const float window_height = modal.form_height > 0 ? modal.form_height : size.y;
  options.content_size = ImVec2(size.x, window_height);
  ui::begin_area("##modal", options);
  if (modal.just_opened) modal.error.clear();
  draw_modal_card(ctx, modal, snapshot, requests);
  const ImGuiWindow* window = ImGui::GetCurrentWindow();
  const float form_height = std::ceil(window->DC.CursorMaxPos.y - window->DC.CursorStartPos.y);
  const ImRect rect = ui::end_area();
  if (modal.shown.is_open() && form_height != window_height) {
    modal.form_height = form_height;
    ctx.request_repaint();
  }

  const bool just_opened = modal.just_opened;
  modal.just_opened = false;
  if (!modal.shown.is_open()) return;
  bool escape = ctx.input().key_pressed(ui::key::Escape);
  if (escape && modal.new_worktree.branch.open) {
    modal.new_worktree.branch.open = false;
    escape = false;
  }
  if (escape || (!just_opened && clicked_outside(ctx.input(), rect))) modal.close();
}

}  // namespace morv_native
