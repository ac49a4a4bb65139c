// Grapheme clusters as coding agents count them: a cluster that holds an
// emoji zero-width-joiner sequence (skin tones inside it included), or an
// emoji with the emoji presentation selector (VS16), is one character two
// columns wide. Cluster boundaries are utf8proc's (Unicode 15). Other
// clusters keep the widths of their characters, as the C library's wcwidth
// gives them: an emoji with a skin tone and nothing joined to it is two
// double-width characters.
#pragma once

#include <cstdint>

namespace morv_pty {

inline constexpr char32_t kZeroWidthJoiner = 0x200D;
inline constexpr char32_t kEmojiPresentation = 0xFE0F;  // VS16

bool is_extended_pictographic(char32_t cp);
// The five skin tones (Fitzpatrick modifiers).
constexpr bool is_emoji_modifier(char32_t cp) { return cp >= 0x1F3FB && cp <= 0x1F3FF; }

// The cluster that starts with one code point, followed code point by code
// point.
class GraphemeCluster {
 public:
  explicit GraphemeCluster(char32_t first);

  // Whether `cp` continues the cluster (no boundary before it); when it
  // does, it becomes the cluster's last code point.
  bool extends(char32_t cp);
  // Whether `cp`, continuing the cluster, joins an emoji: a pictograph after
  // a joiner, or VS16 after an emoji.
  bool joins_emoji(char32_t cp) const;
  // Whether the cluster starts with an emoji.
  bool emoji() const { return emoji_; }

 private:
  char32_t last_;
  std::int32_t state_ = 0;
  bool emoji_;
};

}  // namespace morv_pty
