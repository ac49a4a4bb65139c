// Text shown the way developers' debug output shows a string: in double
// quotes, with quotes, backslashes and control characters escaped. Used by
// error texts and by the command-line tool's listings.
#pragma once

#include <string>
#include <string_view>

namespace morv_core {

// "a\"b" for a"b; "\n", "\r", "\t", "\0" for those; other control
// characters as "\u{1b}".
std::string debug_quoted(std::string_view text);

}  // namespace morv_core
