// Timing for the desktop benchmarks: processor time of this thread, so other
// work on the machine does not count, and medians, which ignore the odd
// descheduled run.
#pragma once

#include <time.h>

#include <algorithm>
#include <vector>

namespace morv_native::bench {

inline double thread_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

template <class F>
double seconds(F&& body) {
  const double start = thread_seconds();
  body();
  return thread_seconds() - start;
}

inline double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace morv_native::bench
