// Unicode lower-casing of UTF-8 text (invalid bytes become U+FFFD).
#pragma once

#include <string>
#include <string_view>

namespace morv_native {

std::string unicode_lower(std::string_view text);

}  // namespace morv_native
