#include "ui/toolkit_deps.hpp"

#include <fstream>

namespace morv_native::ui {

bool font_file_readable(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return in.good() && in.peek() != std::ifstream::traits_type::eof();
}

}  // namespace morv_native::ui
