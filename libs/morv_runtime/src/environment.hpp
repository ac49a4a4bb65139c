// Environment look-ups of the runtime behind one seam (`morv_core::EnvLookup`,
// with the process form `morv_core::process_env`), so that tests can hand
// the saved-conversation check and the start switches a table instead of
// changing the process environment. Pure functions; thread-safe.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "morv_core/environment.hpp"

namespace morv_runtime {

// A fixed table; variables missing from it are absent, present ones count
// as set even when empty.
morv_core::EnvLookup env_table(std::map<std::string, std::string, std::less<>> table);

// The user's home directory as the state store finds it: `HOME` when set
// and not empty, else the account's home from the user database when that
// is not empty; none otherwise.
std::optional<std::filesystem::path> home_dir(const morv_core::EnvLookup& env);

}  // namespace morv_runtime
