// Log line rendering.
#include "morv_core/log_sink.hpp"

#include <fmt/format.h>

#include <chrono>
#include <ctime>

#include "morv_core/utf8.hpp"

namespace morv_core::log {

namespace {

std::string_view level_colour(Level level) {
  switch (level) {
    case Level::Trace:
      return "\x1b[35m";
    case Level::Debug:
      return "\x1b[34m";
    case Level::Info:
      return "\x1b[32m";
    case Level::Warn:
      return "\x1b[33m";
    case Level::Error:
      return "\x1b[31m";
  }
  return "";
}

constexpr std::string_view kDim = "\x1b[2m";
constexpr std::string_view kReset = "\x1b[0m";

std::string timestamp() {
  using namespace std::chrono;
  const auto now = time_point_cast<microseconds>(system_clock::now());
  const std::time_t seconds = system_clock::to_time_t(time_point_cast<std::chrono::seconds>(now));
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  const auto micros = (now.time_since_epoch() % std::chrono::seconds(1)).count();
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:06}Z", tm.tm_year + 1900, tm.tm_mon + 1,
                     tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, micros);
}

}  // namespace

std::string format_log_body(const Record& record, bool colours) {
  std::string out;
  if (colours) {
    out = fmt::format("{}{:>5}{} {}{}:{} {}", level_colour(record.level), level_name(record.level),
                      kReset, kDim, record.target, kReset, record.message);
  } else {
    out = fmt::format("{:>5} {}: {}", level_name(record.level), record.target, record.message);
  }
  for (const auto& [name, value] : record.fields) out += fmt::format(" {}={}", name, value);
  return out;
}

void LineSink::write(const Record& record) {
  std::string line =
      colours_ ? fmt::format("{}{}{} ", kDim, timestamp(), kReset) : timestamp() + " ";
  line += format_log_body(record, colours_);
  line += '\n';
  std::lock_guard lock(mutex_);
  std::fwrite(line.data(), 1, line.size(), stream_);
  std::fflush(stream_);
}

bool colours_enabled(const char* no_color) {
  // A value that is not valid UTF-8 counts as unset.
  return no_color == nullptr || *no_color == '\0' || !morv_core::is_valid_utf8(no_color);
}

}  // namespace morv_core::log
