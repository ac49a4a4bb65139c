// The records through which a running agent reports back to Morv, and the
// plain file writes that carry them. A state record ("idle", "working",
// "finished" or "failed", optionally followed by a space and the time of
// writing in nanoseconds since the Unix epoch) fills an activity file or a
// turn event file; a provider event record ({"thread_id":"..."}, compact)
// fills a provider event file. Writers replace the whole file in place: no
// temporary, no flush, no lock; the last writer wins, and a reader may meet an
// empty file, which it treats as holding nothing.
//
// Pure functions and stateless file operations; callable from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "morv_core/agent_file.hpp"

namespace morv_runtime {

inline constexpr std::array<std::string_view, 4> kAgentStateWords = {"idle", "working", "finished",
                                                                     "failed"};

// Exact, lower-case match against `kAgentStateWords`.
bool is_agent_state_word(std::string_view text);

// "{word} {nanos}".
using morv_core::state_record;

// The first word of a state record (split at Unicode white space) when it is
// a state word; none for an empty text or any other first word.
std::optional<std::string_view> state_record_word(std::string_view text);

// {"thread_id":<id as a JSON string>}, compact, no trailing newline.
std::string provider_event_record(std::string_view conversation_id);

// The "thread_id" string of a provider event record: the whole text must be
// one JSON object (white space around it allowed) whose "thread_id" is a
// string. An empty id is an id.
std::optional<std::string> parse_provider_event_record(std::string_view text);

// Replaces the file's content with `bytes` (create or truncate, mode 0666
// before the umask). A link in the last component is not followed and only
// a regular file is written, so a planted link or FIFO cannot redirect or
// hang the write.
using morv_core::overwrite_agent_file;

// A whole record file (at most `morv_core::kAgentRecordLimit` bytes) when it
// is a regular file, not a link, and valid UTF-8; none otherwise.
std::optional<std::string> read_agent_file_text(const std::filesystem::path& path);

// Writes "{state} {now in nanoseconds}" over `path`, creating missing parent
// directories first. Never fails: every error is swallowed, because the
// reporting agent must not be disturbed by Morv's bookkeeping.
void write_agent_state_file(const std::filesystem::path& path, std::string_view state);

}  // namespace morv_runtime
