// What the toolkit layer reaches outside itself through: the starter of its
// threads (the fonts loaded beside the window, the glyphs rasterised after
// the first picture), the check that a font file can be read, and the
// window loop's clock (ui/loop_clock.hpp). The default value is the
// production one. The desktop's `DesktopDeps` is built on it, so start-up
// hands the one value it builds to the shell as well; tests decide which
// font files exist, or drive the loop's timing themselves.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "morv_core/thread_starter.hpp"
#include "ui/loop_clock.hpp"

namespace morv_native::ui {

// Whether a font file can be read.
using FontProbe = std::function<bool(const std::filesystem::path&)>;

// The production probe: the file opens and is not empty.
bool font_file_readable(const std::filesystem::path& path);

struct ToolkitDeps {
  std::shared_ptr<morv_core::ThreadStarter> threads = morv_core::real_thread_starter();
  FontProbe font_readable = font_file_readable;
  LoopClock loop_clock = steady_loop_clock();
};

}  // namespace morv_native::ui
