// Reading the state file from disk: the text, checked to be a regular file
// and UTF-8, converted into `StoreData`, together with the identity of the
// file it came from.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "morv_core/durable_write.hpp"
#include "morv_store/file_identity.hpp"
#include "morv_store/store_data.hpp"
#include "morv_store/store_error.hpp"

namespace morv_store {

struct LoadedState {
  StoreData data;  // with `schema_version` already 3
  // The version the file claimed (0 when it claimed none): above 3 is
  // refused before conversion, below 3 asks for a rewrite.
  std::uint64_t found_version = 0;
  FileIdentity identity;
};

// The identity of what `path` names now; none when nothing exists there.
StoreResult<std::optional<FileIdentity>> identify_state_file(const std::filesystem::path& path);

// The owner and group of what `path` names now; none when nothing is
// there or it cannot be examined. A save and the lock file keep them.
std::optional<morv_core::FileOwner> state_file_owner(const std::filesystem::path& path);

// Reads and converts the state file; none when it does not exist (a
// dangling link counts as missing). Anything but a regular file is refused
// at once as Io, without reading: a FIFO would block and a device could be
// endless. Text that is not UTF-8 is Io, text that is not a state document
// Json, a version above 3 UnsupportedSchema.
StoreResult<std::optional<LoadedState>> load_state_file(const std::filesystem::path& path);

}  // namespace morv_store
