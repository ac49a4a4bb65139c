#include "ui/font_loading.hpp"

#include "morv_core/log.hpp"

namespace morv_native::ui {

LoadedFonts load_window_fonts(float scale, const ToolkitDeps& deps) {
  LoadedFonts loaded{std::make_unique<ImFontAtlas>(), Fonts()};
  loaded.fonts = Fonts::load(*loaded.atlas, scale, deps);
  loaded.atlas->Build();
  return loaded;
}

FontLoading::FontLoading(float scale, const ToolkitDeps& deps) : deps_(deps), scale_(scale) {
  auto started =
      deps_.threads->start("morv-fonts", [this] { loaded_ = load_window_fonts(scale_, deps_); });
  if (started) {
    thread_ = std::move(*started);
    return;
  }
  morv_core::log::warn("morv_native::ui", "loading the fonts before the window",
                       {{"error", started.error()}});
  loaded_ = load_window_fonts(scale_, deps_);
}

FontLoading::~FontLoading() {
  if (thread_.joinable()) thread_.join();
}

LoadedFonts FontLoading::take(float scale) {
  if (thread_.joinable()) thread_.join();
  if (scale != scale_ || !loaded_) {
    loaded_.reset();
    return load_window_fonts(scale, deps_);
  }
  LoadedFonts loaded = std::move(*loaded_);
  loaded_.reset();
  return loaded;
}

}  // namespace morv_native::ui
