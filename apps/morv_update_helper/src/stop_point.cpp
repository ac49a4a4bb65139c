#include "stop_point.hpp"

#include <unistd.h>

#include <cstdlib>

namespace morv_update_helper {

void stop_point([[maybe_unused]] std::string_view point) {
#if defined(MORV_TEST_SEAMS)
  if (const char* wanted = std::getenv("MORV_TEST_HELPER_STOP_AT"); wanted && point == wanted) {
    _exit(86);
  }
#endif
}

}  // namespace morv_update_helper
