// The pixels the OpenGL renderer's scissor keeps for a draw command's clip
// rect, computed as the renderer computes them.
#pragma once

#include <imgui.h>

#include "ui/frame_damage.hpp"

namespace morv_native::ui {

// The corners in framebuffer pixels, truncated, x from the left edge, y from
// the bottom edge (GL's rows run upwards) and the sizes from the
// differences, given back with rows from the top. Empty where the renderer
// skips the command.
PixelRect scissor_pixels(const ImVec4& clip, const ImDrawData& frame);

}  // namespace morv_native::ui
