// The logging facade's process-wide dispatch, the spdlog sink and the test
// capture.
#include "morv_core/log.hpp"

#include <spdlog/logger.h>
#include <spdlog/sinks/ansicolor_sink.h>

#include <algorithm>

namespace morv_core::log {

struct LogCapture::State {
  mutable std::mutex mutex;  // guards records
  std::vector<Record> records;
};

namespace {

struct Dispatch {
  std::mutex mutex;  // guards every field
  std::shared_ptr<const Filter> filter;
  std::shared_ptr<Sink> sink;
  std::vector<std::weak_ptr<LogCapture::State>> captures;
};

Dispatch& dispatch() {
  static Dispatch d;
  return d;
}

std::string_view level_name(Level level) {
  switch (level) {
    case Level::Trace: return "TRACE";
    case Level::Debug: return "DEBUG";
    case Level::Info: return "INFO";
    case Level::Warn: return "WARN";
    case Level::Error: return "ERROR";
  }
  return "INFO";
}

spdlog::level::level_enum spdlog_level(Level level) {
  switch (level) {
    case Level::Trace: return spdlog::level::trace;
    case Level::Debug: return spdlog::level::debug;
    case Level::Info: return spdlog::level::info;
    case Level::Warn: return spdlog::level::warn;
    case Level::Error: return spdlog::level::err;
  }
  return spdlog::level::info;
}

std::string body(const Record& record) {
  std::string out = record.target + ": " + record.message;
  for (const auto& [name, value] : record.fields) {
    out += ' ';
    out += name;
    out += '=';
    out += value;
  }
  return out;
}

class SpdlogSink final : public Sink {
 public:
  SpdlogSink(bool to_stdout, bool colours) {
    std::shared_ptr<spdlog::sinks::sink> sink;
    if (to_stdout) {
      auto s = std::make_shared<spdlog::sinks::ansicolor_stdout_sink_mt>();
      s->set_color_mode(colours ? spdlog::color_mode::automatic : spdlog::color_mode::never);
      sink = s;
    } else {
      auto s = std::make_shared<spdlog::sinks::ansicolor_stderr_sink_mt>();
      s->set_color_mode(colours ? spdlog::color_mode::automatic : spdlog::color_mode::never);
      sink = s;
    }
    logger_ = std::make_shared<spdlog::logger>("morv", sink);
    logger_->set_pattern("%Y-%m-%dT%H:%M:%S.%fZ %^%5l%$ %v", spdlog::pattern_time_type::utc);
    logger_->set_level(spdlog::level::trace);
    logger_->flush_on(spdlog::level::trace);
  }
  void write(const Record& record) override {
    logger_->log(spdlog_level(record.level), "{}", body(record));
  }

 private:
  std::shared_ptr<spdlog::logger> logger_;
};

}  // namespace

void emit(Level level, std::string_view target, std::string_view message,
          std::initializer_list<Field> fields) {
  auto& d = dispatch();
  std::shared_ptr<const Filter> filter;
  std::shared_ptr<Sink> sink;
  std::vector<std::shared_ptr<LogCapture::State>> captures;
  {
    std::lock_guard lock(d.mutex);
    filter = d.filter;
    sink = d.sink;
    for (const auto& weak : d.captures)
      if (auto state = weak.lock()) captures.push_back(std::move(state));
  }
  const bool to_sink = sink && (!filter || filter->enabled(target, level));
  if (!to_sink && captures.empty()) return;

  Record record{level, std::string(target), std::string(message), {}};
  for (const Field& f : fields) record.fields.emplace_back(std::string(f.name), f.value);
  if (to_sink) sink->write(record);
  for (const auto& state : captures) {
    std::lock_guard lock(state->mutex);
    state->records.push_back(record);
  }
}

void install(std::shared_ptr<const Filter> filter, std::shared_ptr<Sink> sink) {
  auto& d = dispatch();
  std::lock_guard lock(d.mutex);
  d.filter = std::move(filter);
  d.sink = std::move(sink);
}

std::string format_line(const Record& record) {
  return std::string(level_name(record.level)) + " " + body(record);
}

std::shared_ptr<Sink> make_spdlog_sink(bool to_stdout, bool colours) {
  return std::make_shared<SpdlogSink>(to_stdout, colours);
}

LogCapture::LogCapture() : state_(std::make_shared<State>()) {
  auto& d = dispatch();
  std::lock_guard lock(d.mutex);
  d.captures.push_back(state_);
}

LogCapture::~LogCapture() {
  auto& d = dispatch();
  std::lock_guard lock(d.mutex);
  std::erase_if(d.captures, [&](const std::weak_ptr<State>& w) {
    auto s = w.lock();
    return !s || s == state_;
  });
}

std::vector<Record> LogCapture::records() const {
  std::lock_guard lock(state_->mutex);
  return state_->records;
}

bool LogCapture::contains(std::string_view message) const {
  std::lock_guard lock(state_->mutex);
  return std::any_of(state_->records.begin(), state_->records.end(),
                     [&](const Record& r) { return r.message == message; });
}

}  // namespace morv_core::log
