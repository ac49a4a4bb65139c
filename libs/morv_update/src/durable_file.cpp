// Directory creation and durable replacement for the updater's files.
#include "durable_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace morv_update {

std::expected<void, UpdateError> make_directories(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return std::unexpected(UpdateError::io(ec));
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
  if (!written) return std::unexpected(UpdateError::io(written.error()));
  return {};
}

std::expected<std::string, UpdateError> read_file_bytes(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return std::unexpected(UpdateError::io(std::error_code(errno, std::generic_category())));
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      return std::unexpected(UpdateError::io(std::error_code(err, std::generic_category())));
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

std::string process_id_text() { return std::to_string(::getpid()); }

}  // namespace morv_update
