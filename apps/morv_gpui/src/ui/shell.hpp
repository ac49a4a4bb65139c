// The native shell: opens the one window, runs the event loop and calls the
// application once per frame. The loop sleeps until input arrives or the
// earliest requested repaint is due (`RepaintSignal`), so an idle window
// costs nothing between the frames it asked for.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "ui/app.hpp"
#include "ui/context.hpp"
#include "ui/fonts.hpp"
#include "ui/repaint.hpp"
#include "ui/toolkit_deps.hpp"

namespace morv_native::ui {

struct WindowOptions {
  std::string title;
  float width = 0, height = 0;          // inner size, points
  float min_width = 0, min_height = 0;  // points
};

using AppCreator = std::function<std::unique_ptr<App>(CreationContext&)>;
// Called once the toolkit has started, before anything else of the window
// is made: no thread of the toolkit exists yet that reads the environment.
using ToolkitStarted = std::function<void()>;

// Runs until the window is closed; `repaint` schedules its frames and may be
// requested from any thread before, during and after the run, and reads the
// same clock as the loop (`deps.loop_clock`). Errors: the toolkit's description when the
// display, the window or its drawing context cannot be had. The icon the
// creator gives (`CreationContext::icon`) is sent once the picture has
// settled, and its pixels are let go then.
std::expected<void, std::string> run_native(WindowOptions options, RepaintSignal& repaint,
                                            const ToolkitDeps& deps, const ToolkitStarted& started,
                                            const AppCreator& creator);

}  // namespace morv_native::ui
