// Puts chosen rectangles of the window's back buffer on the screen without
// a swap, where GL draws in software and the driver offers it
// (GLX_MESA_copy_sub_buffer). There a swap hands the whole window to the X
// server, three megabytes at 1080 x 720, where an echoed character needs a
// few rows of it. The back buffer keeps its pixels, as no swap happened.
// A small rectangle is read back and sent as an X image of its own, which
// the program need not wait for. A hardware driver keeps swapping, which
// it does in step with the display.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/frame_damage.hpp"

struct GLFWwindow;

namespace morv_native::ui {

class SubBufferCopy {
 public:
  // None when GL does not draw in software or the driver does not offer
  // the copy. The window's context must be current; `drawable` is the GLX
  // drawable it draws the window's pixels in.
  static std::unique_ptr<SubBufferCopy> find(GLFWwindow* window, unsigned long drawable);
  ~SubBufferCopy();
  SubBufferCopy(const SubBufferCopy&) = delete;
  SubBufferCopy& operator=(const SubBufferCopy&) = delete;

  // Puts `rect` (framebuffer pixels, origin top-left) of the back buffer
  // on the window, whose framebuffer is `fb_height` pixels high. The
  // driver's copy goes through shared memory and then waits for the X
  // server to have drawn it, a round trip each time; a small rectangle (an
  // echoed character, the cursor's blink) is read back and sent as an
  // image of its own instead, which needs no answer.
  void copy(const PixelRect& rect, int fb_height);
  // Sends what the copies queued to the X server now: the loop may build
  // another frame before it next waits, which is when Xlib would send it.
  void flush() const;

  // After the window changed size: the driver learns a drawable's size only
  // when it is swapped, and without a swap it would keep drawing into a back
  // buffer of the old size, the picture shifted by the difference. One swap
  // (of the last picture, which the next frame covers whole) lets the next
  // drawing find the size the X server has then. True when that is already
  // `width` x `height`; a window manager may tell the new size before the
  // server has it, and the next frame must then follow again.
  bool follow_window_size(int width, int height) const;

 private:
  using AnyFn = void (*)();
  SubBufferCopy(void* display, unsigned long drawable, unsigned long window, AnyFn fn)
      : display_(display), drawable_(drawable), copy_(fn), window_(window) {}

  // Sets up the image of its own when the window's pixels are 32-bit
  // words of 8-bit red, green and blue, as GL reads them in BGRA order.
  void prepare_put();
  void put(const PixelRect& rect, int fb_height);

  void* display_;           // the X display
  unsigned long drawable_;  // the window's GLX drawable
  AnyFn copy_;              // glXCopySubBufferMESA
  unsigned long window_;    // the X window
  void* visual_ = nullptr;  // its visual
  int depth_ = 0;
  void* gc_ = nullptr;                 // none: every rectangle takes the driver's copy
  std::vector<std::uint32_t> pixels_;  // the rectangle read back, top row first
};

}  // namespace morv_native::ui
