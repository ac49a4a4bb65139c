#include "grapheme.hpp"

#include <utf8proc.h>

namespace morv_pty {

bool is_extended_pictographic(char32_t cp) {
  return utf8proc_get_property(static_cast<utf8proc_int32_t>(cp))->boundclass ==
         UTF8PROC_BOUNDCLASS_EXTENDED_PICTOGRAPHIC;
}

GraphemeCluster::GraphemeCluster(char32_t first)
    : last_(first), emoji_(is_extended_pictographic(first)) {}

bool GraphemeCluster::extends(char32_t cp) {
  if (utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(last_),
                                       static_cast<utf8proc_int32_t>(cp), &state_)) {
    return false;
  }
  last_ = cp;
  return true;
}

bool GraphemeCluster::joins_emoji(char32_t cp) const {
  if (!emoji_) return false;
  if (cp == kEmojiPresentation) return true;
  return last_ == kZeroWidthJoiner && is_extended_pictographic(cp);
}

}  // namespace morv_pty
