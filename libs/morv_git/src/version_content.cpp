// Bounded accumulation of one file version.
#include "morv_git/version_content.hpp"

#include <cstring>

namespace morv_git {

void VersionContent::append(std::string_view chunk) {
  if (!has_nul_ && std::memchr(chunk.data(), '\0', chunk.size()) != nullptr) has_nul_ = true;
  length_ += chunk.size();
  const std::size_t room = static_cast<std::size_t>(kCompareCap + 1) - head_.size();
  if (room > 0) head_.append(chunk.substr(0, room));
}

}  // namespace morv_git
