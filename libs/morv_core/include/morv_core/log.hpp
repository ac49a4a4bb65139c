// Logging facade: levelled events with a target per module and named fields.
// Libraries only emit; each program installs its output (filter, line
// format, destination, colours) at start-up. Tests capture events
// with `LogCapture`. Thread-safe.
#pragma once

#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace morv_core::log {

enum class Level { Trace, Debug, Info, Warn, Error };

// "TRACE", "DEBUG", "INFO", "WARN" or "ERROR".
std::string_view level_name(Level level);

struct Field {
  std::string_view name;
  std::string value;
};

struct Record {
  Level level;
  std::string target;   // module, e.g. "morv_store"
  std::string message;  // fixed text, e.g. "add project"
  std::vector<std::pair<std::string, std::string>> fields;
};

// Receives every event that passes the installed filter.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual void write(const Record& record) = 0;
};

// Decides per target and level whether an event is emitted.
class Filter {
 public:
  virtual ~Filter() = default;
  virtual bool enabled(std::string_view target, Level level) const = 0;
};

void emit(Level level, std::string_view target, std::string_view message,
          std::initializer_list<Field> fields = {});

inline void trace(std::string_view t, std::string_view m, std::initializer_list<Field> f = {}) {
  emit(Level::Trace, t, m, f);
}
inline void debug(std::string_view t, std::string_view m, std::initializer_list<Field> f = {}) {
  emit(Level::Debug, t, m, f);
}
inline void info(std::string_view t, std::string_view m, std::initializer_list<Field> f = {}) {
  emit(Level::Info, t, m, f);
}
inline void warn(std::string_view t, std::string_view m, std::initializer_list<Field> f = {}) {
  emit(Level::Warn, t, m, f);
}
inline void error(std::string_view t, std::string_view m, std::initializer_list<Field> f = {}) {
  emit(Level::Error, t, m, f);
}

// Installs the process-wide filter and sink (programs call this once at
// start-up). Without a sink nothing is written.
void install(std::shared_ptr<const Filter> filter, std::shared_ptr<Sink> sink);

// Renders a record as one line: "LEVEL target: message name=value ...".
std::string format_line(const Record& record);

// While alive, records every event (all targets, all levels) in memory in
// addition to the installed sink. For tests.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<Record> records() const;
  // True when an event with this message was recorded, at any level.
  bool contains(std::string_view message) const;

  struct State;  // shared with the dispatcher, which holds it weakly

 private:
  std::shared_ptr<State> state_;
};

}  // namespace morv_core::log
