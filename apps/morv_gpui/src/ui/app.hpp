// The application as the native shell sees it: one object, built once the
// window and its drawing context exist, called once per frame on the UI
// thread.
#pragma once

#include <span>
#include <vector>

#include "ui/draw_layers.hpp"
#include "ui/icon_image.hpp"
#include "ui/input.hpp"

namespace morv_native::ui {

class Context;
class Fonts;
class RepaintSignal;

class App {
 public:
  virtual ~App() = default;
  virtual void update(Context& ctx) = 0;
  // Once, right after the window first shows a picture: work that would
  // compete with that picture starts here.
  virtual void shown() {}
  // Asked for a frame that only the repaint cadence made due (no input, no
  // repaint asked for at once, no time edge of the last frame reached):
  // whether anything `update` reads may have changed since its last call.
  // False lets the loop leave the frame out; so it must be cheap. On the UI
  // thread, outside any ImGui frame.
  virtual bool has_news() { return true; }
  // Asked when input arrived, before the frame that handles it is built:
  // the application may send some of it on at once, as a focused terminal
  // does with keys, and takes what it sent out of `events`. True when it
  // sent something whose answer may come at once; the loop then gives the
  // answer a moment, so that one frame shows both. All or nothing: what it
  // leaves, the frame handles in order. On the UI thread, outside any
  // ImGui frame.
  virtual bool send_input_ahead(std::vector<InputEvent>& events) {
    (void)events;
    return false;
  }
  // The draw lists the last `update` painted outside ImGui's windows, put
  // into its frame's draw data (ui/draw_layers). They live until the next
  // `update` or `repaint_layers`.
  virtual std::span<const DrawLayer> layers() const { return {}; }
  // After the answer to input sent ahead came: paints the layers again from
  // what they show now, so that the last frame with them shows the answer
  // before the next frame is built. True when one was painted again. On the
  // UI thread, outside any ImGui frame, before that next frame.
  virtual bool repaint_layers() { return false; }
};

// Given to the creator once the window and its drawing context exist, and
// before the window is shown.
struct CreationContext {
  RepaintSignal& repaint;
  Fonts& fonts;  // the window's fonts, loaded and built
  float content_scale = 1.0f;
  // The window's icon, which the creator may give.
  IconImage icon{};
};

}  // namespace morv_native::ui
