// The file-system steps of a durable write, real except for one step that a
// test makes fail, so that each failure path of a save can be taken on
// demand. It records the temporaries it opened and counts the renames that
// went through. Thread-safe: a test may switch the failure while another
// thread saves.
#pragma once

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <vector>

#include "morv_core/durable_write.hpp"

namespace morv_testing {

class FaultyFileOps final : public morv_core::DurableFileOps {
 public:
  enum class Step { None, Open, Write, Sync, Rename, SyncDirectory };
  // Skipped flushes report success without reaching the disk: for tests
  // that need the order of the steps, not durability, and many saves.
  enum class Flushes { Real, Skipped };

  explicit FaultyFileOps(Flushes flushes = Flushes::Real) : flushes_(flushes) {}

  // Every later write fails at `step` with the errno value `error`. At
  // `Write`, half the bytes reach the temporary first, as in a short write;
  // -1 there is a write that accepts nothing.
  void fail(Step step, int error = EIO) {
    std::lock_guard lock(mutex_);
    step_ = step;
    error_ = error;
  }
  void heal() { fail(Step::None); }

  // Every temporary opened, in order.
  std::vector<std::filesystem::path> temps() const {
    std::lock_guard lock(mutex_);
    return temps_;
  }
  // Renames that replaced their target.
  int renames() const {
    std::lock_guard lock(mutex_);
    return renames_;
  }

  int open_exclusive(const std::filesystem::path& path, mode_t mode, int& fd) override {
    if (const int error = failure(Step::Open)) return error;
    {
      std::lock_guard lock(mutex_);
      temps_.push_back(path);
    }
    return real().open_exclusive(path, mode, fd);
  }
  int write_all(int fd, std::string_view bytes) override {
    if (const int error = failure(Step::Write)) {
      if (error != -1) (void)real().write_all(fd, bytes.substr(0, bytes.size() / 2));
      return error;
    }
    return real().write_all(fd, bytes);
  }
  int sync_file(int fd) override {
    if (const int error = failure(Step::Sync)) return error;
    return flushes_ == Flushes::Real ? real().sync_file(fd) : 0;
  }
  int close_file(int fd) override { return real().close_file(fd); }
  int rename_over(const std::filesystem::path& from, const std::filesystem::path& to) override {
    if (const int error = failure(Step::Rename)) return error;
    const int error = real().rename_over(from, to);
    if (error == 0) {
      std::lock_guard lock(mutex_);
      ++renames_;
    }
    return error;
  }
  int sync_directory(const std::filesystem::path& dir) override {
    if (const int error = failure(Step::SyncDirectory)) return error;
    return flushes_ == Flushes::Real ? real().sync_directory(dir) : 0;
  }
  int change_owner(int fd, uid_t uid, gid_t gid) override {
    return real().change_owner(fd, uid, gid);
  }
  void remove_file(const std::filesystem::path& path) override { real().remove_file(path); }

 private:
  static morv_core::DurableFileOps& real() { return morv_core::real_file_ops(); }

  // The error to fail `step` with, 0 when it is not the failing one.
  int failure(Step step) const {
    std::lock_guard lock(mutex_);
    return step_ == step ? error_ : 0;
  }

  const Flushes flushes_;
  mutable std::mutex mutex_;
  Step step_ = Step::None;                    // guarded by mutex_
  int error_ = 0;                             // guarded by mutex_
  std::vector<std::filesystem::path> temps_;  // guarded by mutex_
  int renames_ = 0;                           // guarded by mutex_
};

}  // namespace morv_testing
