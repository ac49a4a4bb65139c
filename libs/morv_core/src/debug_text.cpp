// Debug-style quoting of strings.
#include "morv_core/debug_text.hpp"

#include <fmt/format.h>

namespace morv_core {
namespace {

constexpr std::string_view kEllipsis = "\u2026";

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Calls `at_start(byte offset)` for each character in order until it
// returns false. Continuation bytes belong to the character before them;
// more than three in a row count one each, since no character has more.
template <class F>
void each_character(std::string_view text, F at_start) {
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_continuation(text[i]) && i > 0 && run < 3) {
      ++run;
      continue;
    }
    run = 0;
    if (!at_start(i)) return;
  }
}

// Where the character after the first `max_chars` ones starts, or npos when
// the text has no more than that.
std::size_t cut_after(std::string_view text, std::size_t max_chars) {
  std::size_t chars = 0;
  std::size_t cut = std::string_view::npos;
  each_character(text, [&](std::size_t i) {
    if (chars == max_chars) {
      cut = i;
      return false;
    }
    ++chars;
    return true;
  });
  return cut;
}

std::size_t character_count(std::string_view text) {
  std::size_t chars = 0;
  each_character(text, [&](std::size_t) { return ++chars, true; });
  return chars;
}

void append_escaped(std::string& out, std::string_view text) {
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += fmt::format("\\u{{{:x}}}", c);
        } else {
          out += ch;
        }
    }
  }
}

}  // namespace

std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  append_escaped(out, text);
  out += '"';
  return out;
}

std::string excerpt(std::string_view text, std::size_t max_chars) {
  const std::size_t cut = cut_after(text, max_chars);
  if (cut == std::string_view::npos) return std::string(text);
  std::string out(text.substr(0, cut));
  out += kEllipsis;
  return out;
}

std::string excerpt_end(std::string_view text, std::size_t max_chars) {
  // Counted from the start, so characters are told apart the same way.
  const std::size_t total = character_count(text);
  if (total <= max_chars) return std::string(text);
  std::string out(kEllipsis);
  if (max_chars > 0) out += text.substr(cut_after(text, total - max_chars));
  return out;
}

std::string debug_quoted_excerpt(std::string_view text, std::size_t max_chars) {
  const std::size_t cut = cut_after(text, max_chars);
  std::string out = "\"";
  append_escaped(out, text.substr(0, cut));
  if (cut != std::string_view::npos) out += kEllipsis;
  out += '"';
  return out;
}

}  // namespace morv_core
