// State words of the activity file.
#include "activity.hpp"

#include "morv_core/utf8.hpp"

namespace morv_pty {
namespace {

// Decodes one code point; `len` gets its byte count (1 for an invalid byte).
char32_t decode(std::string_view s, std::size_t& len) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  len = 1;
  if (b0 < 0x80) return b0;
  int extra = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC0 ? 1 : 0;
  if (extra == 0 || s.size() <= static_cast<std::size_t>(extra)) return 0xFFFD;
  char32_t c = b0 & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) c = (c << 6) | (static_cast<unsigned char>(s[k]) & 0x3F);
  len = static_cast<std::size_t>(extra) + 1;
  return c;
}

std::string_view first_word(std::string_view text) {
  std::size_t i = 0;
  std::size_t len = 0;
  while (i < text.size() && morv_core::is_unicode_white_space(decode(text.substr(i), len)))
    i += len;
  std::size_t end = i;
  while (end < text.size() && !morv_core::is_unicode_white_space(decode(text.substr(end), len))) {
    end += len;
  }
  return text.substr(i, end - i);
}

}  // namespace

std::optional<TurnActivity> next_turn(TurnActivity current, std::string_view text) {
  const std::string_view word = first_word(text);
  if (word == "idle") return TurnActivity::Idle;
  if (word == "working") return TurnActivity::Working;
  if (current == TurnActivity::Working) {
    if (word == "finished") return TurnActivity::Finished;
    if (word == "failed") return TurnActivity::Failed;
  }
  return std::nullopt;
}

std::optional<TurnActivity> ActivityTracker::on_content(TurnActivity current,
                                                        const std::string& text) {
  if (text == last_) return std::nullopt;
  last_ = text;
  return next_turn(current, text);
}

}  // namespace morv_pty
