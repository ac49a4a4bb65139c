// Shared fixtures of the store tests: a private temporary directory, an
// environment override, whole-file helpers, fixed identifiers and times, and
// file operations that fail a chosen step of a durable write.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "morv_core/durable_write.hpp"
#include "morv_core/model.hpp"
#include "morv_testing/scoped_env.hpp"
#include "morv_testing/temp_dir.hpp"

namespace morv_store::testing {

using morv_testing::ScopedEnv;
using morv_testing::TempDir;

inline void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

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

// Records the temporaries it opens and fails one chosen step of every
// durable write while `fail` is set.
class FaultyFileOps final : public morv_core::DurableFileOps {
 public:
  enum class Step { None, Open, Write, Sync, Rename, SyncDirectory };

  Step fail = Step::None;
  int error = EIO;
  int writes = 0;  // completed renames

  int open_exclusive(const std::filesystem::path& path, mode_t mode, int& fd) override {
    if (fail == Step::Open) return error;
    temps.push_back(path);
    return real().open_exclusive(path, mode, fd);
  }
  int write_all(int fd, std::string_view bytes) override {
    if (fail == Step::Write) {
      // Leave a partial temporary behind, as a real short write would.
      real().write_all(fd, bytes.substr(0, bytes.size() / 2));
      return error;
    }
    return real().write_all(fd, bytes);
  }
  // Flushes to stable storage are skipped: these tests need the order of
  // the steps, not durability, and flushes make them slow.
  int sync_file(int) override { return fail == Step::Sync ? error : 0; }
  int close_file(int fd) override { return real().close_file(fd); }
  int rename_over(const std::filesystem::path& from, const std::filesystem::path& to) override {
    if (fail == Step::Rename) return error;
    const int err = real().rename_over(from, to);
    if (err == 0) ++writes;
    return err;
  }
  int sync_directory(const std::filesystem::path&) override {
    return fail == Step::SyncDirectory ? error : 0;
  }
  void remove_file(const std::filesystem::path& path) override { real().remove_file(path); }

  std::vector<std::filesystem::path> temps;  // every temporary opened

 private:
  static morv_core::DurableFileOps& real() { return morv_core::real_file_ops(); }
};

}  // namespace morv_store::testing
