// The pane's cells, in a draw list of their own laid over the central
// area's (ui/draw_layers). Each frame paints them from the screen it took.
// Once the answer to keys sent ahead has come, they are painted again from
// the screen as it is then, alike in every other way (place, clip, cursor
// phase), and the shell shows them with the rest of the last frame: the
// echo is on the window before the next frame is built, and that frame,
// painting the same screen, draws what is already shown. UI thread only.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <memory>
#include <optional>
#include <span>

#include "morv_core/ids.hpp"
#include "morv_pty/terminal_snapshot.hpp"
#include "terminal/terminal_paint.hpp"
#include "terminal/terminal_palette.hpp"
#include "ui/draw_layers.hpp"
#include "ui/glyph_cache.hpp"

namespace morv_pty {
class PtyManager;
}

namespace morv_native {

class TerminalCells {
 public:
  // What the cells are painted with, besides the screen.
  struct Paint {
    morv_core::SessionId session;
    ImFont* font = nullptr;
    ui::GlyphCache* glyphs = nullptr;
    TerminalPalette palette;
    CellMetrics metrics;
    ImVec2 origin;  // the grid's top-left corner
    ImRect clip;
    bool focused = false;
    double time = 0.0;  // the frame's input clock, for the cursor's phase
  };

  // In a frame, in the pane's window: paints `screen` and lays the cells
  // over that window's draw list.
  void paint(const Paint& paint, TerminalStyles& styles, const morv_pty::TerminalSnapshot& screen);
  // Outside a frame: paints the cells of the last frame again from their
  // session's screen now, taken into `screen`. False when the last frame
  // painted none or the session is gone.
  bool repaint(morv_pty::PtyManager& pty, TerminalStyles& styles,
               morv_pty::TerminalSnapshot& screen);
  // At the start of a frame: none painted in it yet.
  void forget() { layer_.anchor = nullptr; }
  // The cells painted in the last frame, if it painted any.
  std::span<const ui::DrawLayer> layers() const;

 private:
  void paint_list(TerminalStyles& styles, const morv_pty::TerminalSnapshot& screen);

  std::unique_ptr<ImDrawList> list_;  // made in the first frame: it needs ImGui's context
  ui::DrawLayer layer_;
  std::optional<Paint> paint_;
};

}  // namespace morv_native
