// Places between two durable writes where a test build can make the
// program stop dead, as a crash or power loss would, so that the next run's
// recovery is tested. A release build has no such places.
#pragma once

#include <string_view>

namespace morv_update_helper {

// Exits at once with status 86 when a test build's MORV_TEST_HELPER_STOP_AT
// names `point`.
void stop_point(std::string_view point);

}  // namespace morv_update_helper
