// Reading the state file and telling whether it changed.
#include "state_file.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "morv_core/utf8.hpp"
#include "state_format.hpp"

namespace morv_store {
namespace {

StoreError errno_error(int err) {
  return StoreError::io(std::error_code(err, std::generic_category()));
}

FileIdentity identity_of(const struct stat& st) {
  return FileIdentity{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

// Closes the descriptor on every path out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

StoreResult<std::string> read_all(int fd) {
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno_error(errno));
    }
    if (n == 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

StoreResult<std::optional<FileIdentity>> identify_state_file(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return std::nullopt;
    return std::unexpected(errno_error(errno));
  }
  return identity_of(st);
}

std::optional<morv_core::FileOwner> state_file_owner(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return morv_core::FileOwner{st.st_uid, st.st_gid};
}

StoreResult<std::optional<LoadedState>> load_state_file(const std::filesystem::path& path) {
  // Non-blocking, so that opening a FIFO returns at once; it changes
  // nothing for a regular file.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) {
    // Only a file that does not exist is missing. Opening an empty store
    // over a file that merely could not be examined would let the next
    // save replace the user's whole state.
    if (errno == ENOENT) return std::nullopt;
    return std::unexpected(errno_error(errno));
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return std::unexpected(errno_error(errno));
  if (S_ISDIR(st.st_mode)) return std::unexpected(errno_error(EISDIR));
  if (!S_ISREG(st.st_mode)) {
    return std::unexpected(StoreError::io(
        std::make_error_code(std::errc::invalid_argument),
        fmt::format("{} is not a regular file", morv_core::utf8_lossy(path.native()))));
  }

  auto text = read_all(fd.get());
  if (!text) return std::unexpected(text.error());
  if (!morv_core::is_valid_utf8(*text)) {
    return std::unexpected(StoreError::io(std::make_error_code(std::errc::illegal_byte_sequence),
                                          "stream did not contain valid UTF-8"));
  }
  auto document = parse_state_document(*text);
  if (!document) return std::unexpected(StoreError::json(document.error()));

  LoadedState loaded;
  loaded.found_version = claimed_schema_version(*document);
  if (loaded.found_version > kSupportedSchema) {
    return std::unexpected(StoreError::unsupported_schema(loaded.found_version, kSupportedSchema));
  }
  auto data = read_state_document(*document);
  if (!data) return std::unexpected(StoreError::json(data.error()));
  loaded.data = std::move(*data);
  loaded.data.schema_version = kSupportedSchema;
  loaded.identity = identity_of(st);
  return loaded;
}

}  // namespace morv_store
