// The tool's two output streams. Every result line is written and flushed
// as soon as it is produced, so lines printed before a failure stay visible
// and keep their order relative to the logger's lines and to a child that
// inherits the streams.
#pragma once

#include <cstdio>
#include <string_view>

namespace morv_cli {

class Console {
 public:
  Console(std::FILE* out, std::FILE* err) : out_(out), err_(err) {}

  // One result line on standard output, "\n" appended.
  void line(std::string_view text) const;
  // "warning: " and the text, one line on standard error: a fault that
  // did not fail the command.
  void warning(std::string_view text) const;
  // Raw text on either stream (help, usage errors, the error report).
  void write_out(std::string_view text) const;
  void write_err(std::string_view text) const;

 private:
  std::FILE* out_;
  std::FILE* err_;
};

}  // namespace morv_cli
