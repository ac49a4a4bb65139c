// The selected thread as the bars show it, made afresh every frame.
#pragma once

#include <filesystem>
#include <string>

namespace morv_native {

struct ThreadHeader {
  std::string project_name;
  std::string thread_title;
  std::string branch_label;
  bool is_git = false;
  std::filesystem::path workspace;
};

}  // namespace morv_native
