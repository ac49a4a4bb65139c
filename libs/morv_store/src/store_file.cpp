// Opening the state file (with migration) and saving it atomically.
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "data_dir.hpp"
#include "morv_core/utf8.hpp"
#include "morv_store/state_format.hpp"
#include "morv_store/store.hpp"

namespace morv_store {
namespace {

constexpr std::string_view kStateFileName = "state.json";

StoreError errno_error(int err) {
  return StoreError::io(std::error_code(err, std::generic_category()));
}

StoreResult<std::string> read_whole_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(errno_error(errno));
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      return std::unexpected(errno_error(err));
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (!morv_core::is_valid_utf8(text)) {
    return std::unexpected(StoreError::io(std::make_error_code(std::errc::illegal_byte_sequence),
                                          "stream did not contain valid UTF-8"));
  }
  return text;
}

// ".{name}.tmp-{pid}-{nanoseconds}" beside the state file: unique per
// process and instant, so concurrent writers never share a temporary.
std::filesystem::path temporary_path(const std::filesystem::path& path) {
  std::string name = path.filename().native();
  if (name.empty() || !morv_core::is_valid_utf8(name)) name = kStateFileName;
  const auto since_epoch = std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
  const auto nanos = since_epoch < 0 ? 0 : static_cast<unsigned long long>(since_epoch);
  return path.parent_path() / fmt::format(".{}.tmp-{}-{}", name, ::getpid(), nanos);
}

}  // namespace

std::filesystem::path Store::data_dir() { return application_data_dir(); }

StoreResult<Store> Store::open_default() { return open(data_dir() / kStateFileName); }

StoreResult<Store> Store::open(std::filesystem::path path, morv_core::DurableFileOps& ops) {
  if (auto made = create_private_directories(path.parent_path()); !made) {
    return std::unexpected(StoreError::io(made.error()));
  }

  // Only a file that does not exist is missing. Opening an empty store over
  // a file that merely could not be examined would let the next save
  // replace the user's whole state.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return Store(std::move(path), StoreData{}, ops);
    return std::unexpected(errno_error(errno));
  }

  auto text = read_whole_file(path);
  if (!text) return std::unexpected(text.error());
  auto document = parse_state_document(*text);
  if (!document) return std::unexpected(StoreError::json(document.error()));

  const std::uint64_t found = claimed_schema_version(*document);
  if (found > kSupportedSchema) {
    return std::unexpected(StoreError::unsupported_schema(found, kSupportedSchema));
  }
  auto data = read_state_document(*document);
  if (!data) return std::unexpected(StoreError::json(data.error()));
  data->schema_version = kSupportedSchema;

  Store store(std::move(path), std::move(*data), ops);
  if (found != kSupportedSchema) {
    if (auto saved = store.save(); !saved) return std::unexpected(saved.error());
  }
  return store;
}

StoreResult<void> Store::save() const {
  if (auto made = create_private_directories(path_.parent_path()); !made) {
    return std::unexpected(StoreError::io(made.error()));
  }
  auto text = write_state_text(data_);
  if (!text) return std::unexpected(StoreError::json(text.error()));

  morv_core::DurableWriteOptions options;
  options.mode = 0600;  // proxy settings may carry credentials
  options.temp_path = temporary_path(path_);
  if (auto written = morv_core::write_file_durably(path_, *text, options, *ops_); !written) {
    return std::unexpected(StoreError::io(written.error()));
  }
  return {};
}

std::filesystem::path Store::event_dir() const {
  std::filesystem::path parent = path_.parent_path();
  if (parent.empty()) parent = ".";
  return parent / "provider-events";
}

std::filesystem::path Store::instance_turn_event_path(const morv_core::AgentInstanceId& id,
                                                      std::uint64_t generation) const {
  return event_dir() / fmt::format("agent-{}-{}.turn", id, generation);
}

std::filesystem::path Store::instance_provider_event_path(const morv_core::AgentInstanceId& id,
                                                          std::uint64_t generation) const {
  return event_dir() / fmt::format("agent-{}-{}.json", id, generation);
}

std::filesystem::path Store::turn_event_path(const morv_core::ThreadId& id,
                                             std::uint64_t generation) const {
  return event_dir() / fmt::format("{}-{}.turn", id, generation);
}

std::filesystem::path Store::provider_event_path(const morv_core::ThreadId& id,
                                                 std::uint64_t generation) const {
  return event_dir() / fmt::format("{}-{}.json", id, generation);
}

}  // namespace morv_store
