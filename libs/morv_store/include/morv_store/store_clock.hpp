// The clock a `Store` reads: the wall clock that file modification times
// are compared with. Tests substitute one whose time moves only when they
// say. Called from whichever thread uses the store.
#pragma once

#include <chrono>

namespace morv_store {

class StoreClock {
 public:
  virtual ~StoreClock() = default;
  virtual std::chrono::system_clock::time_point wall_now() = 0;
};

StoreClock& real_store_clock();

}  // namespace morv_store
