// Removing the temporaries that saves killed mid-way left beside the state
// file. Each is a whole copy of the user's state, proxy credentials
// included, and nothing else would ever remove it.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace morv_store {

// How old a temporary must be before it counts as abandoned even though a
// process with its id runs (the id may have been reused).
inline constexpr std::chrono::hours kAbandonedTemporaryAge{1};

// ".{state file name}.tmp-": the start of every save temporary's name, the
// process id and the time in nanoseconds following. "state.json" stands in
// for a final component that is missing or not UTF-8.
std::string temporary_prefix(const std::filesystem::path& state_path);

// Removes the regular files named ".{state file name}.tmp-{pid}-{nanos}"
// beside `state_path` whose process no longer runs or that were last
// written more than `kAbandonedTemporaryAge` ago. Runs only while the state
// file's lock is free, since every save holds it, and so never touches the
// temporary of a save in progress. Best effort: failures are ignored.
void remove_leftover_temporaries(const std::filesystem::path& state_path);

}  // namespace morv_store
