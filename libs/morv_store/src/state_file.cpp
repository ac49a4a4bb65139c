// Reading the state file's bytes and what they hold.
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

// `expected_size` (the file's size when it was opened) is reserved at once:
// growing the text piece by piece costs far more than the reads themselves
// for a large file.
StoreResult<std::string> read_all(int fd, off_t expected_size) {
  std::string text;
  text.reserve(static_cast<std::size_t>(expected_size));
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

StoreResult<std::optional<FileIdentity>> identify_state_file(const std::filesystem::path& path,
                                                             FileStatusReader& status) {
  struct stat st {};
  if (const int err = status.stat_path(path, st); err != 0) {
    if (err == ENOENT) return std::nullopt;
    return std::unexpected(errno_error(err));
  }
  return FileIdentity::of(st);
}

std::optional<morv_core::FileOwner> state_file_owner(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return morv_core::FileOwner{st.st_uid, st.st_gid};
}

StoreResult<std::optional<StateFileText>> read_state_file(const std::filesystem::path& path,
                                                          FileStatusReader& status) {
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
  if (const int err = status.stat_descriptor(fd.get(), st); err != 0) {
    return std::unexpected(errno_error(err));
  }
  if (S_ISDIR(st.st_mode)) return std::unexpected(errno_error(EISDIR));
  if (!S_ISREG(st.st_mode)) {
    return std::unexpected(StoreError::io(
        std::make_error_code(std::errc::invalid_argument),
        fmt::format("{} is not a regular file", morv_core::utf8_lossy(path.native()))));
  }
  auto text = read_all(fd.get(), st.st_size);
  if (!text) return std::unexpected(text.error());
  return StateFileText{std::move(*text), FileIdentity::of(st)};
}

StoreResult<LoadedState> convert_state_text(std::string_view text) {
  if (!morv_core::is_valid_utf8(text)) {
    return std::unexpected(StoreError::io(std::make_error_code(std::errc::illegal_byte_sequence),
                                          "stream did not contain valid UTF-8"));
  }
  auto document = parse_state_document(text);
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
  return loaded;
}

}  // namespace morv_store
