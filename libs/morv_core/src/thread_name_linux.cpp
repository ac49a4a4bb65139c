// Linux names any thread by handle and keeps at most 15 bytes.
#include <pthread.h>

#include "morv_core/thread_starter.hpp"

namespace morv_core {

void name_current_thread(const std::string& name) {
  ::pthread_setname_np(::pthread_self(), name.substr(0, 15).c_str());
}

}  // namespace morv_core
