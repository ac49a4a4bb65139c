// macOS names only the calling thread; the 15-byte cut keeps names the
// same on both platforms.
#include <pthread.h>

#include "morv_core/thread_starter.hpp"

namespace morv_core {

void name_current_thread(const std::string& name) {
  ::pthread_setname_np(name.substr(0, 15).c_str());
}

}  // namespace morv_core
