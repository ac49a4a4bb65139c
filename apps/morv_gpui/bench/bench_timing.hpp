// Timing for the desktop benchmarks: processor time of this thread, so other
// work on the machine does not count, and medians, which ignore the odd
// descheduled run.
#pragma once

#include <pthread.h>
#include <sched.h>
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

// Keeps the calling thread on the quietest processor it may use: the one
// where `probe` runs fastest. A processor that takes the machine's device
// interrupts, or is shared with another guest's work, empties the caches of
// whatever runs there, which falls hardest on the frame with the larger
// working set; on one machine here that doubled a ratio on one processor
// of eight. Both frames then run on the chosen one, moved by nothing.
template <class F>
void stay_on_quietest_processor(F&& probe) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
  const auto pin = [](int cpu) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    return pthread_setaffinity_np(pthread_self(), sizeof one, &one) == 0;
  };
  int best = sched_getcpu();
  double best_time = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed) || !pin(cpu)) continue;
    for (int i = 0; i < 5; ++i) probe();
    std::vector<double> times;
    for (int i = 0; i < 31; ++i) times.push_back(seconds(probe));
    const double time = median(std::move(times));
    if (best_time == 0 || time < best_time) {
      best = cpu;
      best_time = time;
    }
  }
  if (best >= 0) (void)pin(best);
}

}  // namespace morv_native::bench
