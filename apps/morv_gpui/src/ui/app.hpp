// The application as the native shell sees it: one object, built once the
// window and its drawing context exist, called once per frame on the UI
// thread.
#pragma once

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
};

// Given to the creator once the window and its drawing context exist.
struct CreationContext {
  RepaintSignal& repaint;
  Fonts& fonts;  // the window's fonts, loaded and built
  float content_scale = 1.0f;
};

}  // namespace morv_native::ui
