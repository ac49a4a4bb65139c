// Reading identifiers from the state file: the hyphenated, simple, braced
// and URN forms, with the reason a text is not a UUID.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "morv_core/uuid.hpp"

namespace morv_store {

// The error is the reason only, e.g. "invalid group count: expected 5,
// found 3"; character positions count from 1.
std::expected<morv_core::Uuid, std::string> parse_uuid_text(std::string_view text);

}  // namespace morv_store
