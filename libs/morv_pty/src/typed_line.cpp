// The typed-line walk: paste markers, editing keys, submit, escape skip.
#include "typed_line.hpp"

#include "morv_core/utf8.hpp"

namespace morv_pty {
namespace {

bool is_ascii_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

bool TypedLineTracker::feed(std::string_view bytes) {
  bool submitted = false;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::string_view rest = bytes.substr(i);
    if (rest.size() >= 6 && rest.starts_with("\x1b[200~")) {
      in_paste_ = true;
      i += 6;
      continue;
    }
    if (rest.size() >= 6 && rest.starts_with("\x1b[201~")) {
      in_paste_ = false;
      i += 6;
      continue;
    }
    const auto c = static_cast<unsigned char>(bytes[i]);
    ++i;
    if (c == 0x03 || c == 0x15) {
      line_.clear();
    } else if (c == 0x08 || c == 0x7F) {
      while (!line_.empty()) {
        const auto removed = static_cast<unsigned char>(line_.back());
        line_.pop_back();
        if (removed < 0x80 || removed > 0xBF) break;
      }
    } else if (c == 0x0A || c == 0x0D) {
      if (in_paste_) {
        line_.push_back(static_cast<char>(c));
      } else {
        const std::string text = morv_core::utf8_lossy(line_);
        if (!morv_core::trim_white_space(text).empty()) submitted = true;
        line_.clear();
      }
    } else if (c == 0x1B) {
      while (i < bytes.size()) {
        const auto s = static_cast<unsigned char>(bytes[i]);
        ++i;
        if (is_ascii_letter(s) || s == '~') break;
      }
    } else if ((c >= 0x20 && c <= 0x7E) || c >= 0x80) {
      line_.push_back(static_cast<char>(c));
    }
  }
  return submitted;
}

}  // namespace morv_pty
