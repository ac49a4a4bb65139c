// A program's log output: one line per event on a stream, "<UTC time>
// <LEVEL> <target>: <message> <name>=<value>...", the level right-aligned in
// five columns. ANSI colours are written whenever they are on, whether or
// not the stream is a terminal. Thread-safe.
#pragma once

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "morv_core/log.hpp"

namespace morv_core::log {

class LineSink final : public Sink {
 public:
  LineSink(std::FILE* stream, bool colours) : stream_(stream), colours_(colours) {}
  void write(const Record& record) override;

 private:
  std::mutex mutex_;  // serialises whole lines on stream_
  std::FILE* stream_;
  bool colours_;
};

// The line without its time stamp and without the line break, e.g.
// " INFO morv_store: add project name=app path=/src/app".
std::string format_log_body(const Record& record, bool colours);

// Colour is on unless NO_COLOR holds a non-empty UTF-8 value.
bool colours_enabled(const char* no_color);

}  // namespace morv_core::log
