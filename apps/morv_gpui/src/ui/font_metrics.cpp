#include "ui/font_metrics.hpp"

#include <map>
#include <mutex>

// The implementation lives in libstb; ImGui's private copy stays separate.
#include <stb/stb_truetype.h>

#include "ui/font_file.hpp"

namespace morv_native::ui {

float imgui_size_per_em(const std::filesystem::path& file) {
  static std::mutex mutex;
  static std::map<std::filesystem::path, float> cache;
  std::lock_guard lock(mutex);
  if (auto it = cache.find(file); it != cache.end()) return it->second;

  float ratio = 1.0f;
  const FontFile data = FontFile::open(file);
  stbtt_fontinfo info;
  if (!data.empty()) {
    const int offset = stbtt_GetFontOffsetForIndex(data.data(), 0);
    if (offset >= 0 && stbtt_InitFont(&info, data.data(), offset) != 0) {
      const float per_height = stbtt_ScaleForPixelHeight(&info, 1.0f);
      const float per_em = stbtt_ScaleForMappingEmToPixels(&info, 1.0f);
      if (per_height > 0.0f) ratio = per_em / per_height;
    }
  }
  cache[file] = ratio;
  return ratio;
}

}  // namespace morv_native::ui
