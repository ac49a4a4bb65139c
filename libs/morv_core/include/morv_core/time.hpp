// UTC timestamps and their RFC 3339 text, as stored in the state file.
#pragma once

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace morv_core {

using Timestamp = std::chrono::sys_time<std::chrono::nanoseconds>;

Timestamp now_utc();

// "2024-05-01T12:30:45Z", with ".123" / ".123456" / ".123456789" only when
// the fraction is not zero (the shortest of 3, 6 or 9 digits that is exact).
std::string format_rfc3339(Timestamp t);

// Reads RFC 3339 date-time text with offset, converted to UTC. Relaxations:
// "T" in either case or a space between date and time; white space before
// the offset and after the text; offset "Z"/"z", "UTC" in any case, or
// +hh:mm, +hh mm, +hhmm. None when the text is not such a date-time.
// Errors: "input is out of range" (also for a time `Timestamp` cannot hold,
// before 1677-09-21T00:12:43.145224192Z or after
// 2262-04-11T23:47:16.854775807Z), "no possible date and time matching
// input", "input contains invalid characters", "premature end of input",
// "trailing input".
[[nodiscard]] std::expected<Timestamp, std::string> read_rfc3339(std::string_view text);
std::optional<Timestamp> parse_rfc3339(std::string_view text);

}  // namespace morv_core
