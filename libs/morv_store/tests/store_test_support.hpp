// Shared fixtures of the store tests: the shared test helpers they use,
// directory listings, and fixed identifiers and times.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "morv_core/model.hpp"
#include "morv_store/file_identity.hpp"
#include "morv_store/store_clock.hpp"
#include "morv_testing/faulty_file_ops.hpp"
#include "morv_testing/files.hpp"
#include "morv_testing/scoped_env.hpp"
#include "morv_testing/temp_dir.hpp"

namespace morv_store::testing {

using morv_testing::FaultyFileOps;
using morv_testing::read_file;
using morv_testing::ScopedEnv;
using morv_testing::TempDir;
using morv_testing::write_file;

// Names in `dir`, sorted.
inline std::vector<std::string> list_dir(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline morv_core::Uuid uuid_of(const char* text) { return *morv_core::Uuid::parse(text); }

// "2024-05-01T12:30:45Z" plus `nanos`.
inline morv_core::Timestamp fixed_time(long long nanos = 0) {
  using namespace std::chrono;
  return sys_days{year{2024} / 5 / 1} + hours{12} + minutes{30} + seconds{45} + nanoseconds{nanos};
}

// What a file system with whole-second timestamps that hands a freed inode
// to the next file reports, at its worst: every file of one size looks
// like every other, modified at `modified`. Counts the descriptors it was
// asked about, one per read of the state file.
class LookAlikeFileStatus final : public FileStatusReader {
 public:
  explicit LookAlikeFileStatus(std::chrono::system_clock::time_point modified)
      : modified_{std::chrono::system_clock::to_time_t(modified), 0} {}

  int stat_path(const std::filesystem::path& path, struct stat& status) override {
    return look_alike(real_file_status().stat_path(path, status), status);
  }
  int stat_descriptor(int fd, struct stat& status) override {
    ++descriptors_;
    return look_alike(real_file_status().stat_descriptor(fd, status), status);
  }
  int descriptors() const { return descriptors_; }

 private:
  int look_alike(int err, struct stat& status) const {
    status.st_dev = 1;
    status.st_ino = 1;
    status.st_mtim = modified_;
    return err;
  }

  timespec modified_;
  int descriptors_ = 0;
};

// Clocks that stand still until a pause moves them on or the test sets the
// wall clock. `during_pause`, when set, runs after each pause with the time
// waited so far: a test stands in there for the other processes that a
// waiting store waits for.
class ManualStoreClock final : public StoreClock {
 public:
  explicit ManualStoreClock(std::chrono::system_clock::time_point wall = {}) : wall_(wall) {}

  std::chrono::steady_clock::time_point steady_now() override { return steady_; }
  void pause(std::chrono::steady_clock::duration duration) override {
    steady_ += duration;
    wall_ += std::chrono::duration_cast<std::chrono::system_clock::duration>(duration);
    waited_ += duration;
    if (during_pause) during_pause(waited_);
  }
  std::chrono::system_clock::time_point wall_now() override { return wall_; }

  void set_wall(std::chrono::system_clock::time_point wall) { wall_ = wall; }
  std::chrono::steady_clock::duration waited() const { return waited_; }

  std::function<void(std::chrono::steady_clock::duration waited)> during_pause;

 private:
  std::chrono::steady_clock::time_point steady_{};
  std::chrono::system_clock::time_point wall_;
  std::chrono::steady_clock::duration waited_{};
};

}  // namespace morv_store::testing
