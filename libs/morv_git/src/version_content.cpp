// Bounded accumulation of one file version.
#include "morv_git/version_content.hpp"

#include <cstring>

namespace morv_git {

void VersionContent::append(std::string_view chunk) {
  if (!has_nul_ && std::memchr(chunk.data(), '\0', chunk.size()) != nullptr) has_nul_ = true;
  length_ += chunk.size();
  const auto limit = static_cast<std::size_t>(kCompareCap + 1);
  const std::size_t room = limit - head_.size();
  if (room == 0) return;
  const std::string_view kept = chunk.substr(0, room);
  // Growing by doubling would copy a large version several times; reserving
  // the whole cap at once only maps pages, which are touched as filled.
  if (head_.size() + kept.size() > head_.capacity() && head_.size() + kept.size() > 65536) {
    head_.reserve(limit);
  }
  head_.append(kept);
}

}  // namespace morv_git
