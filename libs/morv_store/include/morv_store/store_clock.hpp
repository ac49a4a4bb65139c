// The clocks a `Store` reads: the monotonic one that bounds the wait for
// the state file's lock, with the pause between tries, and the wall clock
// that file modification times are compared with. Tests substitute one
// whose time moves only when they say, so that a wait of seconds takes
// none. Called from whichever thread uses the store.
#pragma once

#include <chrono>

namespace morv_store {

class StoreClock {
 public:
  virtual ~StoreClock() = default;
  virtual std::chrono::steady_clock::time_point steady_now() = 0;
  virtual void pause(std::chrono::steady_clock::duration duration) = 0;
  virtual std::chrono::system_clock::time_point wall_now() = 0;
};

StoreClock& real_store_clock();

}  // namespace morv_store
