// The log target of the runtime's events.
#pragma once

#include <string_view>

namespace morv_runtime {

inline constexpr std::string_view kLogTarget = "morv_runtime::app";

}  // namespace morv_runtime
