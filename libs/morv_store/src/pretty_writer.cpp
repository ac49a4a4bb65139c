// The state file's JSON layout.
#include "pretty_writer.hpp"

#include <fmt/format.h>

namespace morv_store {

void PrettyWriter::new_line() {
  out_ += '\n';
  out_.append(2 * has_members_.size(), ' ');
}

void PrettyWriter::begin_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (has_members_.empty()) return;  // the root
  out_ += has_members_.back() ? "," : "";
  has_members_.back() = true;
  new_line();
}

void PrettyWriter::key(std::string_view name) {
  out_ += has_members_.back() ? "," : "";
  has_members_.back() = true;
  new_line();
  append_json_string(out_, name);
  out_ += ": ";
  after_key_ = true;
}

void PrettyWriter::open(char bracket) {
  begin_value();
  out_ += bracket;
  has_members_.push_back(false);
}

void PrettyWriter::close(char bracket) {
  const bool had_members = has_members_.back();
  has_members_.pop_back();
  if (had_members) new_line();
  out_ += bracket;
}

void PrettyWriter::begin_object() { open('{'); }
void PrettyWriter::end_object() { close('}'); }
void PrettyWriter::begin_array() { open('['); }
void PrettyWriter::end_array() { close(']'); }

void PrettyWriter::string(std::string_view text) {
  begin_value();
  append_json_string(out_, text);
}

void PrettyWriter::unsigned_number(std::uint64_t n) {
  begin_value();
  out_ += fmt::format("{}", n);
}

void PrettyWriter::signed_number(std::int64_t n) {
  begin_value();
  out_ += fmt::format("{}", n);
}

void PrettyWriter::boolean(bool b) {
  begin_value();
  out_ += b ? "true" : "false";
}

void PrettyWriter::null() {
  begin_value();
  out_ += "null";
}

}  // namespace morv_store
