// The number of columns a character takes on the screen: 0 (it combines with
// the character before), 1 or 2. Thread-safe.
#pragma once

namespace morv_pty {

int char_width(char32_t cp);

}  // namespace morv_pty
