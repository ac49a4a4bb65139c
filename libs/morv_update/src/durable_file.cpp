// Directory creation and durable replacement for the updater's files.
#include "durable_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace morv_update {

std::expected<void, UpdateError> make_directories(const std::filesystem::path& dir) {
  std::error_code ignored;
  if (std::filesystem::is_directory(dir, ignored)) return {};
  const std::filesystem::path parent = dir.parent_path();
  if (!parent.empty() && parent != dir) {
    if (auto made = make_directories(parent); !made) return made;
  }
  // Never writable by group or others, whatever the umask: the updates
  // directory is trusted only while it is private.
  if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
    return std::unexpected(
        UpdateError::io(std::error_code(errno, std::generic_category()), "create directory", dir));
  }
  if (!std::filesystem::is_directory(dir, ignored)) {
    return std::unexpected(
        UpdateError::io(std::make_error_code(std::errc::not_a_directory), "create directory", dir));
  }
  return {};
}

std::expected<void, UpdateError> replace_file_durably(const std::filesystem::path& target,
                                                      const std::filesystem::path& temp,
                                                      std::string_view bytes,
                                                      morv_core::DurableFileOps& ops) {
  // The temporary's name is fixed per process, so a crash can leave one
  // behind; it is ours to replace.
  std::error_code ignored;
  std::filesystem::remove(temp, ignored);
  morv_core::DurableWriteOptions options;
  options.temp_path = temp;
  auto written = morv_core::write_file_durably(target, bytes, options, ops);
  if (!written) return std::unexpected(UpdateError::io(written.error(), "replace", target));
  return {};
}

std::expected<std::string, UpdateError> read_file_bytes(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return std::unexpected(
        UpdateError::io(std::error_code(errno, std::generic_category()), "open", path));
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      return std::unexpected(
          UpdateError::io(std::error_code(err, std::generic_category()), "read", path));
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

std::string process_id_text() { return std::to_string(::getpid()); }

}  // namespace morv_update
