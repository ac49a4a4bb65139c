// libsodium must be initialised once per process before its primitives
// are used; this does it on first call, from any thread.
#pragma once

#include <sodium.h>

#include <cstdlib>

namespace morv_update {

inline void ensure_sodium() {
  static const bool ready = [] {
    if (sodium_init() < 0) std::abort();  // no safe way on without it
    return true;
  }();
  (void)ready;
}

}  // namespace morv_update
