// Shared fixtures of the store tests: the shared test helpers they use,
// directory listings, and fixed identifiers and times.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "morv_core/model.hpp"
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

}  // namespace morv_store::testing
