// Real file-system reads for the diff engine.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "file_system.hpp"

namespace morv_git::detail {
namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

class PosixFile final : public FileSource {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;
  ~PosixFile() override { ::close(fd_); }

  std::expected<std::size_t, std::error_code> read(char* buffer, std::size_t size) override {
    while (true) {
      const ssize_t n = ::read(fd_, buffer, size);
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) return std::unexpected(last_error());
    }
  }

 private:
  int fd_;
};

class PosixFileSystem final : public FileSystem {
 public:
  std::expected<EntryType, std::error_code> entry_type(
      const std::filesystem::path& path) const override {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return std::unexpected(last_error());
    if (S_ISLNK(info.st_mode)) return EntryType::symlink;
    if (S_ISDIR(info.st_mode)) return EntryType::directory;
    if (S_ISREG(info.st_mode)) return EntryType::regular;
    return EntryType::other;
  }

  std::expected<std::string, std::error_code> read_link(
      const std::filesystem::path& path) const override {
    std::vector<char> buffer(256);
    while (true) {
      const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
      if (n < 0) return std::unexpected(last_error());
      if (static_cast<std::size_t>(n) < buffer.size())
        return std::string(buffer.data(), static_cast<std::size_t>(n));
      buffer.resize(buffer.size() * 2);
    }
  }

  std::expected<std::unique_ptr<FileSource>, std::error_code> open_regular(
      const std::filesystem::path& path) const override {
    // O_NONBLOCK: an entry swapped for a FIFO since it was examined must not
    // block the open; regular files ignore the flag.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::unexpected(last_error());
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
      const std::error_code error = last_error();
      ::close(fd);
      return std::unexpected(error);
    }
    if (!S_ISREG(info.st_mode)) {
      ::close(fd);
      return std::unexpected(std::make_error_code(std::errc::invalid_argument));
    }
    return std::make_unique<PosixFile>(fd);
  }
};

}  // namespace

const FileSystem& system_file_system() {
  static const PosixFileSystem fs;
  return fs;
}

}  // namespace morv_git::detail
