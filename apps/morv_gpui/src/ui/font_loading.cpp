#include "ui/font_loading.hpp"

#include "morv_core/log.hpp"
#include "morv_core/thread_starter.hpp"

namespace morv_native::ui {

LoadedFonts load_window_fonts(float scale) {
  LoadedFonts loaded{std::make_unique<ImFontAtlas>(), Fonts()};
  loaded.fonts = Fonts::load(*loaded.atlas, scale, font_file_readable);
  loaded.atlas->Build();
  return loaded;
}

FontLoading::FontLoading(float scale) : scale_(scale) {
  auto started = morv_core::real_thread_starter()->start(
      "morv-fonts", [this] { loaded_ = load_window_fonts(scale_); });
  if (started) {
    thread_ = std::move(*started);
    return;
  }
  morv_core::log::warn("morv_native::ui", "loading the fonts before the window",
                       {{"error", started.error()}});
  loaded_ = load_window_fonts(scale_);
}

FontLoading::~FontLoading() {
  if (thread_.joinable()) thread_.join();
}

LoadedFonts FontLoading::take(float scale) {
  if (thread_.joinable()) thread_.join();
  if (scale != scale_ || !loaded_) {
    loaded_.reset();
    return load_window_fonts(scale);
  }
  LoadedFonts loaded = std::move(*loaded_);
  loaded_.reset();
  return loaded;
}

}  // namespace morv_native::ui
