// The logging facade's process-wide dispatch and the test capture.
#include "morv_core/log.hpp"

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

}  // namespace

std::string_view level_name(Level level) {
  switch (level) {
    case Level::Trace:
      return "TRACE";
    case Level::Debug:
      return "DEBUG";
    case Level::Info:
      return "INFO";
    case Level::Warn:
      return "WARN";
    case Level::Error:
      return "ERROR";
  }
  return "INFO";
}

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
