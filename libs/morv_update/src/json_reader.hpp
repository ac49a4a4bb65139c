// A strict JSON reader for the updater's own files and the release feed.
// Unlike the general JSON library it keeps every member of an object with
// its position, so readers can refuse duplicate keys and report each fault
// as "{description} at line {} column {}" (1-based, columns in bytes).
// Nesting deeper than `kMaxDepth` is refused rather than recursed into,
// because the feed comes from the network.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morv_update::json {

inline constexpr int kMaxDepth = 128;

struct Position {
  std::size_t line = 1;
  std::size_t column = 1;
};

struct JsonError {
  std::string description;
  Position position;
  // "{description} at line {} column {}".
  std::string message() const;
};

struct Member;

struct Value {
  enum class Type { Null, Bool, Number, String, Array, Object };
  Type type = Type::Null;
  Position begin;  // first byte of the value
  Position end;    // last byte of the value
  bool boolean = false;
  std::string text;  // String: decoded text; Number: the literal as written
  std::vector<Value> items;
  std::vector<Member> members;  // in document order, duplicates kept
};

struct Member {
  std::string key;
  Position key_position;
  Value value;
};

// One value, optionally surrounded by space, tab, line feed and carriage
// return; anything else after it is refused.
std::expected<Value, JsonError> parse_document(std::string_view text);

// The known fields of one object. Unknown keys are ignored; a known key
// given twice is "duplicate field `{}`" at its second occurrence.
class ObjectFields {
 public:
  // `expected` names the record for a type error, e.g. "struct InstallManifest".
  static std::expected<ObjectFields, JsonError> of(const Value& value, std::string_view expected);

  // The field under `key` (or under `alias`, which counts as the same
  // field: giving both is a duplicate of `key`); none when absent.
  std::expected<const Value*, JsonError> find(std::string_view key,
                                              std::string_view alias = {}) const;
  // As `find`, but absence is "missing field `{}`" at the closing brace.
  std::expected<const Value*, JsonError> require(std::string_view key) const;

 private:
  explicit ObjectFields(const Value& object) : object_(&object) {}
  const Value* object_;
};

// Typed views. Type errors read "invalid type: {found}, expected {what}" at
// the value.
std::expected<std::string, JsonError> as_string(const Value& value);
std::expected<bool, JsonError> as_bool(const Value& value);
std::expected<std::uint64_t, JsonError> as_u64(const Value& value);
std::expected<std::uint32_t, JsonError> as_u32(const Value& value);
// Null (or an absent field, `value` null) as none.
std::expected<std::optional<std::string>, JsonError> as_optional_string(const Value* value);
std::expected<std::optional<std::uint64_t>, JsonError> as_optional_u64(const Value* value);
std::expected<std::optional<std::uint32_t>, JsonError> as_optional_u32(const Value* value);

// "invalid type: {found}, expected {what}" at the value.
JsonError type_error(const Value& value, std::string_view what);

// A one-word enumeration given as a string, or as a one-key object whose
// key is the word (the value is ignored). Unknown words read "unknown
// variant `{}`, expected one of `a`, `b`".
std::expected<std::size_t, JsonError> as_variant(const Value& value,
                                                 const std::vector<std::string_view>& names);

}  // namespace morv_update::json
