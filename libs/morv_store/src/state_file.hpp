// Reading the state file from disk: its bytes with the identity of the
// file they came from, and their conversion into `StoreData` (checked to be
// UTF-8 and a state document).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "morv_core/durable_write.hpp"
#include "morv_store/file_identity.hpp"
#include "morv_store/store_data.hpp"
#include "morv_store/store_error.hpp"

namespace morv_store {

struct StateFileText {
  std::string text;
  FileIdentity identity;  // of the file the text was read from
};

struct LoadedState {
  StoreData data;  // with `schema_version` already 3
  // The version the file claimed (0 when it claimed none): above 3 is
  // refused before conversion, below 3 asks for a rewrite.
  std::uint64_t found_version = 0;
};

// The identity of what `path` names now; none when nothing exists there.
StoreResult<std::optional<FileIdentity>> identify_state_file(const std::filesystem::path& path,
                                                             FileStatusReader& status);

// The owner and group of what `path` names now; none when nothing is
// there or it cannot be examined. A save and the lock file keep them.
std::optional<morv_core::FileOwner> state_file_owner(const std::filesystem::path& path);

// Reads the state file's bytes; none when it does not exist (a dangling
// link counts as missing). Anything but a regular file is refused at once
// as Io, without reading: a FIFO would block and a device could be endless.
StoreResult<std::optional<StateFileText>> read_state_file(const std::filesystem::path& path,
                                                          FileStatusReader& status);

// Text that is not UTF-8 is Io, text that is not a state document Json, a
// version above 3 UnsupportedSchema.
StoreResult<LoadedState> convert_state_text(std::string_view text);

}  // namespace morv_store
