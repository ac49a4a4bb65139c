// Text shown the way developers' debug output shows a string: in double
// quotes, with quotes, backslashes and control characters escaped. Used by
// error texts and by the command-line tool's listings. Error texts quote
// values from outside (a state file, a session file) only as excerpts, so
// that one huge value cannot flood the terminal or a log.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace morv_core {

// How many characters of an outside value an error text shows.
inline constexpr std::size_t kExcerptChars = 200;

// "a\"b" for a"b; "\n", "\r", "\t", "\0" for those; other control
// characters as "\u{1b}".
std::string debug_quoted(std::string_view text);

// The first `max_chars` characters of `text` and "…" when there are more.
// The cut falls between characters; a byte that is not part of a UTF-8
// sequence counts as one character.
std::string excerpt(std::string_view text, std::size_t max_chars = kExcerptChars);
// The last `max_chars` characters, after "…" when there are more.
std::string excerpt_end(std::string_view text, std::size_t max_chars = kExcerptChars);

// `debug_quoted` of the excerpt: "abc…" for a longer text.
std::string debug_quoted_excerpt(std::string_view text, std::size_t max_chars = kExcerptChars);

}  // namespace morv_core
