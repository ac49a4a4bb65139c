// Runs one blocking job per index on a few threads, at most one per
// processor. Used where each job mostly waits on a child process, so
// running them side by side costs what the slowest one costs.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace morv_git::detail {

// Calls `job(i)` once for every i below `count` and returns when all have
// finished. Jobs must not share unguarded state; each writes its own slot.
template <class Job>
void parallel_each(std::size_t count, const Job& job) {
  const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t workers = std::min(count, processors);
  if (workers <= 1) {
    for (std::size_t i = 0; i < count; ++i) job(i);
    return;
  }
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t i = next++; i < count; i = next++) job(i);
  };
  std::vector<std::jthread> threads;
  threads.reserve(workers - 1);
  for (std::size_t k = 1; k < workers; ++k) threads.emplace_back(work);
  work();
}

}  // namespace morv_git::detail
