#include "ui/scissor.hpp"

namespace morv_native::ui {

PixelRect scissor_pixels(const ImVec4& clip, const ImDrawData& frame) {
  const ImVec2 off = frame.DisplayPos, s = frame.FramebufferScale;
  const int fb_height = static_cast<int>(frame.DisplaySize.y * s.y);
  const ImVec2 lo((clip.x - off.x) * s.x, (clip.y - off.y) * s.y);
  const ImVec2 hi((clip.z - off.x) * s.x, (clip.w - off.y) * s.y);
  if (hi.x <= lo.x || hi.y <= lo.y) return {};
  const int x = static_cast<int>(lo.x), width = static_cast<int>(hi.x - lo.x);
  const int y_up = static_cast<int>(static_cast<float>(fb_height) - hi.y);
  const int height = static_cast<int>(hi.y - lo.y);
  return {x, fb_height - y_up - height, x + width, fb_height - y_up};
}

}  // namespace morv_native::ui
