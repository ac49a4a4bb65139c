// JSON string literals for the files we write byte for byte (the state file,
// the updater's signed payload), where a library's own escaping rules would
// change the exact bytes.
#pragma once

#include <string>
#include <string_view>

namespace morv_core {

// Appends `text` as a quoted JSON string: quote and backslash, \b \t \n \f \r,
// other characters below U+0020 as \u00xx; everything else as it is.
void append_json_string(std::string& out, std::string_view text);

}  // namespace morv_core
