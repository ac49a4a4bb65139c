// The window's fonts, loaded and their atlas built on a thread of their own
// while the window and its drawing context are made. The atlas must be
// built before the toolkit's context exists: ImGui's allocator counts
// every allocation in the current context, so two threads must never
// allocate through it at once.
#pragma once

#include <imgui.h>

#include <memory>
#include <optional>
#include <thread>

#include "ui/fonts.hpp"
#include "ui/toolkit_deps.hpp"

namespace morv_native::ui {

// The built atlas, for the toolkit's context to share, and its fonts.
struct LoadedFonts {
  std::unique_ptr<ImFontAtlas> atlas;
  Fonts fonts;
};

// Loads the fonts at `scale` and builds their atlas on the calling thread;
// the deferred glyphs are started later (`Fonts::start_deferred`).
LoadedFonts load_window_fonts(float scale, const ToolkitDeps& deps);

class FontLoading {
 public:
  // Starts loading at `scale`; on the calling thread when no thread starts.
  // `deps` must outlive the loading.
  FontLoading(float scale, const ToolkitDeps& deps);
  ~FontLoading();
  FontLoading(const FontLoading&) = delete;
  FontLoading& operator=(const FontLoading&) = delete;

  // Waits for the fonts: loaded again here when `scale`, the window's own,
  // is not the one they were loaded at.
  LoadedFonts take(float scale);

 private:
  const ToolkitDeps& deps_;
  float scale_;
  std::optional<LoadedFonts> loaded_;
  std::thread thread_;
};

}  // namespace morv_native::ui
