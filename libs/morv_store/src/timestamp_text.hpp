// Reading timestamps from the state file: RFC 3339 date-times with the
// relaxations older files need, and the reason a text is refused.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "morv_core/time.hpp"

namespace morv_store {

// Accepts "T"/"t"/space between date and time, white space before the
// offset and after the text, offsets "Z"/"z", "UTC" in any case, or a sign
// with hours and minutes separated by ":", white space or nothing. The
// result is UTC. Errors: "input is out of range", "no possible date and
// time matching input", "input contains invalid characters", "premature end
// of input", "trailing input".
std::expected<morv_core::Timestamp, std::string> parse_timestamp_text(std::string_view text);

}  // namespace morv_store
