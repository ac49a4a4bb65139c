// The base-branch field of the New worktree form with its dropdown, as it
// stands between frames.
#pragma once

#include <cstddef>
#include <string>

namespace morv_native {

struct BranchPicker {
  std::string base;
  std::string query;
  std::size_t highlight = 0;
  bool open = false;
};

}  // namespace morv_native
