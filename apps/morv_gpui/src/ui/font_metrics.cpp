#include "ui/font_metrics.hpp"

#include <fstream>
#include <map>
#include <mutex>
#include <vector>

// The implementation lives in libstb; ImGui's private copy stays separate.
#include <stb/stb_truetype.h>

namespace morv_native::ui {

std::vector<unsigned char> read_font_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  std::vector<unsigned char> data;
  if (!in) return data;
  const std::streamoff size = in.tellg();
  in.seekg(0);
  data.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
  if (!in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size())))
    data.clear();
  return data;
}

float imgui_size_per_em(const std::filesystem::path& file) {
  static std::mutex mutex;
  static std::map<std::filesystem::path, float> cache;
  std::lock_guard lock(mutex);
  if (auto it = cache.find(file); it != cache.end()) return it->second;

  float ratio = 1.0f;
  const std::vector<unsigned char> data = read_font_file(file);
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
