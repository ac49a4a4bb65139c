// A JSON writer for the state file's exact layout: one member or element
// per line, two spaces per level, "{}" and "[]" when empty, no line break
// at the end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "morv_core/json_text.hpp"

namespace morv_store {

class PrettyWriter {
 public:
  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  // The name of the next member of the current object.
  void key(std::string_view name);

  // `text` must be valid UTF-8.
  void string(std::string_view text);
  void unsigned_number(std::uint64_t n);
  void signed_number(std::int64_t n);
  void boolean(bool b);
  void null();

  std::string take() { return std::move(out_); }

 private:
  // Starts a value: after a key it stays on the key's line; in an array it
  // opens a new line.
  void begin_value();
  void open(char bracket);
  void close(char bracket);
  void new_line();

  std::string out_;
  std::vector<bool> has_members_;  // per open container
  bool after_key_ = false;
};

using morv_core::append_json_string;

}  // namespace morv_store
