#include "terminal/terminal_cells.hpp"

#include "morv_pty/pty_manager.hpp"

namespace morv_native {

void TerminalCells::paint(const Paint& paint, TerminalStyles& styles,
                          const morv_pty::TerminalSnapshot& screen) {
  if (!list_) list_ = std::make_unique<ImDrawList>(ImGui::GetDrawListSharedData());
  paint_ = paint;
  layer_.anchor = ImGui::GetWindowDrawList();
  paint_list(styles, screen);
}

bool TerminalCells::repaint(morv_pty::PtyManager& pty, TerminalStyles& styles,
                            morv_pty::TerminalSnapshot& screen) {
  if (layer_.anchor == nullptr || !paint_) return false;
  if (!pty.terminal_snapshot_into(paint_->session, screen)) return false;
  paint_list(styles, screen);
  return true;
}

std::span<const ui::DrawLayer> TerminalCells::layers() const {
  if (layer_.anchor == nullptr) return {};
  return {&layer_, 1};
}

void TerminalCells::paint_list(TerminalStyles& styles, const morv_pty::TerminalSnapshot& screen) {
  // As ImGui begins and ends a window's list.
  ImDrawList& list = *list_;
  list._ResetForNewFrame();
  list.PushTextureID(ImGui::GetIO().Fonts->TexID);
  list.PushClipRect(paint_->clip.Min, paint_->clip.Max);
  paint_terminal_snapshot(&list, paint_->font, *paint_->glyphs, styles, screen, paint_->palette,
                          paint_->metrics, paint_->origin, paint_->focused, paint_->time);
  list.PopClipRect();
  list.PopTextureID();
  list._PopUnusedDrawCmd();
  layer_.list = &list;
}

}  // namespace morv_native
