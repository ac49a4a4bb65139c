// The application as the native shell sees it: one object, built once the
// window and its drawing context exist, called once per frame on the UI
// thread.
#pragma once

#include "ui/icon_image.hpp"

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
