// Files that a running agent can replace under us: the activity, turn and
// provider event files, the Pi extension, Codex's session files. An agent
// may leave anything at such a path, so every open here is non-blocking (a
// FIFO cannot hang it), refuses a final link where the path is ours (a link
// cannot redirect a write or turn /dev/zero into a read), accepts only a
// regular file, and reads with a bound (a huge file cannot flood memory).
// Anything else is treated as a missing file, with a debug log.
//
// Stateless; callable from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace morv_core {

// Whether a link in the last component is followed: never for paths that
// Morv made (activity directory, provider events); only for the agents' own
// files, whose layout is theirs.
enum class FinalLink { Refuse, Follow };

// A state or provider event record is a few bytes; this leaves room for any
// conversation id.
inline constexpr std::size_t kAgentRecordLimit = 4096;

// An open regular file that an agent may have replaced. Move-only.
class AgentFile {
 public:
  enum class Access { Read, Write };

  // Opens `path` (for Write: creating it with mode 0666 before the umask,
  // never following a final link whatever `links` says). Errors: the
  // system's, or `errc::invalid_argument` for something other than a
  // regular file; all but a missing file are logged at debug level.
  static std::expected<AgentFile, std::error_code> open(const std::filesystem::path& path,
                                                        Access access, FinalLink links);
  AgentFile(AgentFile&& other) noexcept;
  AgentFile& operator=(AgentFile&& other) noexcept;
  ~AgentFile();
  AgentFile(const AgentFile&) = delete;
  AgentFile& operator=(const AgentFile&) = delete;

  int fd() const { return fd_; }

 private:
  explicit AgentFile(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// The whole file, when it opens and holds at most `limit` bytes.
std::optional<std::string> read_agent_file(const std::filesystem::path& path, std::size_t limit,
                                           FinalLink links);

// The bytes before the first line feed (a carriage return before it
// dropped), or the whole file when it has none; none when the file does not
// open, is empty, or its first line is longer than `limit`. The rest of the
// file is never read.
std::optional<std::string> read_agent_file_first_line(const std::filesystem::path& path,
                                                      std::size_t limit, FinalLink links);

// Replaces the content of the regular file at `path` (created when missing),
// never following a final link.
std::error_code overwrite_agent_file(const std::filesystem::path& path, std::string_view bytes);

// "{word} {nanos}": the state record of a writer that wants a repeated
// report of the same word to be seen as new content.
std::string state_record(std::string_view word, std::uint64_t nanos_since_epoch);

// Nanoseconds from the Unix epoch to now (0 before the epoch).
std::uint64_t nanos_since_epoch_now();

// Writes "{word} {now}" with `overwrite_agent_file`.
std::error_code write_state_record(const std::filesystem::path& path, std::string_view word);

}  // namespace morv_core
