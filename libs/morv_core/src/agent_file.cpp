// Opening, reading and writing files that an agent may have replaced.
#include "morv_core/agent_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <utility>

#include "morv_core/log.hpp"

namespace morv_core {
namespace {

constexpr std::string_view kLogTarget = "morv_core::agent_file";

std::error_code last_error() { return {errno, std::generic_category()}; }

void log_skip(const std::filesystem::path& path, const std::error_code& ec) {
  if (ec == std::errc::no_such_file_or_directory) return;
  log::debug(kLogTarget, "skipping agent file", {{"path", path.string()}, {"error", ec.message()}});
}

// Reads until end of file or until more than `limit` bytes arrived; none on
// a read error or when the file is longer than `limit`. With `stop_at_line`
// reading also ends at the first line feed, which is kept.
std::optional<std::string> read_bounded(int fd, std::size_t limit, bool stop_at_line) {
  std::string text;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) return text;
    const std::string_view chunk(buffer, static_cast<std::size_t>(n));
    if (stop_at_line) {
      if (const auto newline = chunk.find('\n'); newline != std::string_view::npos) {
        if (text.size() + newline + 1 > limit) return std::nullopt;
        text.append(chunk.substr(0, newline + 1));
        return text;
      }
    }
    if (text.size() + chunk.size() > limit) return std::nullopt;
    text.append(chunk);
  }
}

}  // namespace

std::expected<AgentFile, std::error_code> AgentFile::open(const std::filesystem::path& path,
                                                          Access access, FinalLink links) {
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  if (access == Access::Write) {
    // Not O_TRUNC: nothing is changed before the file is known to be regular.
    flags |= O_WRONLY | O_CREAT | O_NOFOLLOW;
  } else {
    flags |= O_RDONLY | (links == FinalLink::Refuse ? O_NOFOLLOW : 0);
  }
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const auto ec = last_error();
    log_skip(path, ec);
    return std::unexpected(ec);
  }
  AgentFile file(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const auto ec = last_error();
    log_skip(path, ec);
    return std::unexpected(ec);
  }
  if (!S_ISREG(info.st_mode)) {
    const auto ec = std::make_error_code(std::errc::invalid_argument);
    log::debug(kLogTarget, "skipping agent file",
               {{"path", path.string()}, {"error", "not a regular file"}});
    return std::unexpected(ec);
  }
  return file;
}

AgentFile::AgentFile(AgentFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

AgentFile& AgentFile::operator=(AgentFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

AgentFile::~AgentFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<std::string> read_agent_file(const std::filesystem::path& path, std::size_t limit,
                                           FinalLink links) {
  auto file = AgentFile::open(path, AgentFile::Access::Read, links);
  if (!file) return std::nullopt;
  auto text = read_bounded(file->fd(), limit, /*stop_at_line=*/false);
  if (!text) {
    log::debug(kLogTarget, "skipping agent file",
               {{"path", path.string()}, {"error", "unreadable or too large"}});
  }
  return text;
}

std::optional<std::string> read_agent_file_first_line(const std::filesystem::path& path,
                                                      std::size_t limit, FinalLink links) {
  auto file = AgentFile::open(path, AgentFile::Access::Read, links);
  if (!file) return std::nullopt;
  // The bound applies to the line itself, its line feed not counted.
  auto line = read_bounded(file->fd(), limit + 1, /*stop_at_line=*/true);
  if (!line) {
    log::debug(kLogTarget, "skipping agent file",
               {{"path", path.string()}, {"error", "unreadable or first line too long"}});
    return std::nullopt;
  }
  if (!line->empty() && line->back() == '\n') {
    line->pop_back();
    if (!line->empty() && line->back() == '\r') line->pop_back();
  } else if (line->size() > limit) {
    return std::nullopt;
  }
  if (line->empty()) return std::nullopt;
  return line;
}

std::error_code overwrite_agent_file(const std::filesystem::path& path, std::string_view bytes) {
  auto file = AgentFile::open(path, AgentFile::Access::Write, FinalLink::Refuse);
  if (!file) return file.error();
  while (::ftruncate(file->fd(), 0) != 0) {
    if (errno != EINTR) return last_error();
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(file->fd(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

std::string state_record(std::string_view word, std::uint64_t nanos_since_epoch) {
  std::string out(word);
  out += ' ';
  out += std::to_string(nanos_since_epoch);
  return out;
}

std::uint64_t nanos_since_epoch_now() {
  // The system clock counts nanoseconds in 64 bits, so the count always fits.
  const auto since_epoch = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  return since_epoch.count() < 0 ? 0 : static_cast<std::uint64_t>(since_epoch.count());
}

std::error_code write_state_record(const std::filesystem::path& path, std::string_view word) {
  return overwrite_agent_file(path, state_record(word, nanos_since_epoch_now()));
}

}  // namespace morv_core
