// Recursive-descent JSON reader with byte positions.
#include "json_reader.hpp"

#include <fmt/format.h>

#include <charconv>
#include <limits>

#include "morv_core/utf8.hpp"

namespace morv_update::json {
namespace {

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  std::expected<Value, JsonError> document() {
    skip_space();
    auto value = parse_value(0);
    if (!value) return value;
    skip_space();
    if (at_ < text_.size()) return fail("trailing characters");
    return value;
  }

 private:
  std::unexpected<JsonError> fail(std::string description) const {
    return std::unexpected(JsonError{std::move(description), here()});
  }

  Position here() const { return pos_; }

  // The position of the byte last consumed (where serde-style readers
  // report a fault found after reading it).
  Position last() const { return last_; }

  bool eof() const { return at_ >= text_.size(); }
  char peek() const { return text_[at_]; }

  void advance() {
    last_ = pos_;
    if (text_[at_] == '\n') {
      ++pos_.line;
      pos_.column = 1;
    } else {
      ++pos_.column;
    }
    ++at_;
  }

  void skip_space() {
    while (!eof()) {
      const char c = peek();
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
      advance();
    }
  }

  std::expected<Value, JsonError> parse_value(int depth) {
    if (eof()) return fail("EOF while parsing a value");
    Value value;
    value.begin = here();
    const char c = peek();
    if (c == '{' || c == '[') {
      if (depth >= kMaxDepth) return fail("recursion limit exceeded");
      auto ok = c == '{' ? parse_object(value, depth) : parse_array(value, depth);
      if (!ok) return std::unexpected(ok.error());
    } else if (c == '"') {
      value.type = Value::Type::String;
      auto s = parse_string();
      if (!s) return std::unexpected(s.error());
      value.text = std::move(*s);
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      value.type = Value::Type::Number;
      auto ok = parse_number(value.text);
      if (!ok) return std::unexpected(ok.error());
    } else if (c == 't' || c == 'f' || c == 'n') {
      const std::string_view word = c == 't' ? "true" : c == 'f' ? "false" : "null";
      for (const char w : word) {
        if (eof()) return fail("EOF while parsing a value");
        if (peek() != w) return fail("expected ident");
        advance();
      }
      value.type = c == 'n' ? Value::Type::Null : Value::Type::Bool;
      value.boolean = c == 't';
    } else {
      return fail("expected value");
    }
    value.end = last();
    return value;
  }

  std::expected<void, JsonError> parse_object(Value& value, int depth) {
    value.type = Value::Type::Object;
    advance();  // {
    skip_space();
    if (!eof() && peek() == '}') {
      advance();
      return {};
    }
    for (;;) {
      skip_space();
      if (eof()) return fail("EOF while parsing an object");
      if (peek() != '"') return fail("key must be a string");
      Member member;
      member.key_position = here();
      auto key = parse_string();
      if (!key) return std::unexpected(key.error());
      member.key = std::move(*key);
      skip_space();
      if (eof()) return fail("EOF while parsing an object");
      if (peek() != ':') return fail("expected `:`");
      advance();
      skip_space();
      auto item = parse_value(depth + 1);
      if (!item) return std::unexpected(item.error());
      member.value = std::move(*item);
      value.members.push_back(std::move(member));
      skip_space();
      if (eof()) return fail("EOF while parsing an object");
      if (peek() == ',') {
        advance();
        skip_space();
        if (!eof() && peek() == '}') return fail("trailing comma");
        continue;
      }
      if (peek() == '}') {
        advance();
        return {};
      }
      return fail("expected `,` or `}`");
    }
  }

  std::expected<void, JsonError> parse_array(Value& value, int depth) {
    value.type = Value::Type::Array;
    advance();  // [
    skip_space();
    if (!eof() && peek() == ']') {
      advance();
      return {};
    }
    for (;;) {
      skip_space();
      auto item = parse_value(depth + 1);
      if (!item) return std::unexpected(item.error());
      value.items.push_back(std::move(*item));
      skip_space();
      if (eof()) return fail("EOF while parsing a list");
      if (peek() == ',') {
        advance();
        skip_space();
        if (!eof() && peek() == ']') return fail("trailing comma");
        continue;
      }
      if (peek() == ']') {
        advance();
        return {};
      }
      return fail("expected `,` or `]`");
    }
  }

  std::expected<unsigned, JsonError> hex4() {
    unsigned cp = 0;
    for (int i = 0; i < 4; ++i) {
      if (eof()) return fail("EOF while parsing a string");
      const char h = peek();
      unsigned digit;
      if (h >= '0' && h <= '9') {
        digit = static_cast<unsigned>(h - '0');
      } else if (h >= 'a' && h <= 'f') {
        digit = static_cast<unsigned>(h - 'a' + 10);
      } else if (h >= 'A' && h <= 'F') {
        digit = static_cast<unsigned>(h - 'A' + 10);
      } else {
        return fail("invalid escape");
      }
      cp = cp * 16 + digit;
      advance();
    }
    return cp;
  }

  std::expected<std::string, JsonError> parse_string() {
    advance();  // opening quote
    std::string out;
    for (;;) {
      if (eof()) return fail("EOF while parsing a string");
      const char c = peek();
      if (c == '"') {
        advance();
        break;
      }
      if (static_cast<unsigned char>(c) < 0x20) {
        return fail("control character (\\u0000-\\u001F) found while parsing a string");
      }
      if (c != '\\') {
        out += c;
        advance();
        continue;
      }
      advance();
      if (eof()) return fail("EOF while parsing a string");
      const char e = peek();
      advance();
      switch (e) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          auto cp = hex4();
          if (!cp) return std::unexpected(cp.error());
          unsigned code = *cp;
          if (code >= 0xDC00 && code <= 0xDFFF) return fail("lone leading surrogate in hex escape");
          if (code >= 0xD800 && code <= 0xDBFF) {
            if (eof() || peek() != '\\') return fail("unexpected end of hex escape");
            advance();
            if (eof() || peek() != 'u') return fail("unexpected end of hex escape");
            advance();
            auto low = hex4();
            if (!low) return std::unexpected(low.error());
            if (*low < 0xDC00 || *low > 0xDFFF) return fail("lone leading surrogate in hex escape");
            code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
          }
          morv_core::append_utf8(out, static_cast<char32_t>(code));
          break;
        }
        default:
          return fail("invalid escape");
      }
    }
    if (!morv_core::is_valid_utf8(out)) return fail("invalid unicode code point");
    return out;
  }

  std::expected<void, JsonError> parse_number(std::string& out) {
    const std::size_t start = at_;
    const auto digits = [&] {
      std::size_t n = 0;
      while (!eof() && peek() >= '0' && peek() <= '9') {
        advance();
        ++n;
      }
      return n;
    };
    if (peek() == '-') advance();
    if (eof()) return fail("EOF while parsing a value");
    if (peek() == '0') {
      advance();
      if (!eof() && peek() >= '0' && peek() <= '9') return fail("invalid number");
    } else if (digits() == 0) {
      return fail("invalid number");
    }
    if (!eof() && peek() == '.') {
      advance();
      if (digits() == 0) return fail("invalid number");
    }
    if (!eof() && (peek() == 'e' || peek() == 'E')) {
      advance();
      if (!eof() && (peek() == '+' || peek() == '-')) advance();
      if (digits() == 0) return fail("invalid number");
    }
    out.assign(text_.substr(start, at_ - start));
    return {};
  }

  std::string_view text_;
  std::size_t at_ = 0;
  Position pos_;
  Position last_;
};

bool is_integer_literal(const std::string& text) {
  return text.find_first_of(".eE") == std::string::npos;
}

std::string describe(const Value& value) {
  switch (value.type) {
    case Value::Type::Null:
      return "null";
    case Value::Type::Bool:
      return fmt::format("boolean `{}`", value.boolean ? "true" : "false");
    case Value::Type::Number:
      return fmt::format("{} `{}`", is_integer_literal(value.text) ? "integer" : "floating point",
                         value.text);
    case Value::Type::String:
      return fmt::format("string \"{}\"", value.text);
    case Value::Type::Array:
      return "sequence";
    case Value::Type::Object:
      return "map";
  }
  return "value";
}

}  // namespace

std::string JsonError::message() const {
  return fmt::format("{} at line {} column {}", description, position.line, position.column);
}

std::expected<Value, JsonError> parse_document(std::string_view text) {
  return Parser(text).document();
}

JsonError type_error(const Value& value, std::string_view what) {
  return JsonError{fmt::format("invalid type: {}, expected {}", describe(value), what),
                   value.begin};
}

std::expected<ObjectFields, JsonError> ObjectFields::of(const Value& value,
                                                        std::string_view expected) {
  if (value.type != Value::Type::Object) return std::unexpected(type_error(value, expected));
  return ObjectFields(value);
}

std::expected<const Value*, JsonError> ObjectFields::find(std::string_view key,
                                                          std::string_view alias) const {
  const Value* found = nullptr;
  for (const Member& member : object_->members) {
    if (member.key != key && (alias.empty() || member.key != alias)) continue;
    if (found) {
      return std::unexpected(
          JsonError{fmt::format("duplicate field `{}`", key), member.key_position});
    }
    found = &member.value;
  }
  return found;
}

std::expected<const Value*, JsonError> ObjectFields::require(std::string_view key) const {
  auto found = find(key);
  if (!found) return found;
  if (!*found) {
    return std::unexpected(JsonError{fmt::format("missing field `{}`", key), object_->end});
  }
  return found;
}

std::expected<std::string, JsonError> as_string(const Value& value) {
  if (value.type != Value::Type::String) return std::unexpected(type_error(value, "a string"));
  return value.text;
}

std::expected<bool, JsonError> as_bool(const Value& value) {
  if (value.type != Value::Type::Bool) return std::unexpected(type_error(value, "a boolean"));
  return value.boolean;
}

namespace {

template <class T>
std::expected<T, JsonError> as_unsigned(const Value& value, std::string_view name) {
  if (value.type != Value::Type::Number || !is_integer_literal(value.text)) {
    return std::unexpected(type_error(value, name));
  }
  const std::string& text = value.text;
  std::uint64_t n = 0;
  const bool negative = text.starts_with('-');
  const char* first = text.data() + (negative ? 1 : 0);
  const auto [ptr, ec] = std::from_chars(first, text.data() + text.size(), n);
  if (negative && !(ec == std::errc() && n == 0)) {
    return std::unexpected(JsonError{
        fmt::format("invalid value: integer `{}`, expected {}", text, name), value.begin});
  }
  if (ec != std::errc() || ptr != text.data() + text.size() || n > std::numeric_limits<T>::max()) {
    return std::unexpected(JsonError{
        fmt::format("invalid value: integer `{}`, expected {}", text, name), value.begin});
  }
  return static_cast<T>(n);
}

}  // namespace

std::expected<std::uint64_t, JsonError> as_u64(const Value& value) {
  return as_unsigned<std::uint64_t>(value, "u64");
}

std::expected<std::uint32_t, JsonError> as_u32(const Value& value) {
  return as_unsigned<std::uint32_t>(value, "u32");
}

std::expected<std::optional<std::string>, JsonError> as_optional_string(const Value* value) {
  if (!value || value->type == Value::Type::Null) return std::optional<std::string>();
  auto s = as_string(*value);
  if (!s) return std::unexpected(s.error());
  return std::optional<std::string>(std::move(*s));
}

std::expected<std::optional<std::uint64_t>, JsonError> as_optional_u64(const Value* value) {
  if (!value || value->type == Value::Type::Null) return std::optional<std::uint64_t>();
  auto n = as_u64(*value);
  if (!n) return std::unexpected(n.error());
  return std::optional<std::uint64_t>(*n);
}

std::expected<std::optional<std::uint32_t>, JsonError> as_optional_u32(const Value* value) {
  if (!value || value->type == Value::Type::Null) return std::optional<std::uint32_t>();
  auto n = as_u32(*value);
  if (!n) return std::unexpected(n.error());
  return std::optional<std::uint32_t>(*n);
}

std::expected<std::size_t, JsonError> as_variant(const Value& value,
                                                 const std::vector<std::string_view>& names) {
  const std::string* word = nullptr;
  Position at = value.begin;
  if (value.type == Value::Type::String) {
    word = &value.text;
  } else if (value.type == Value::Type::Object && value.members.size() == 1) {
    word = &value.members.front().key;
    at = value.members.front().key_position;
  } else {
    return std::unexpected(type_error(value, "a variant name"));
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (*word == names[i]) return i;
  }
  std::string expected;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) expected += ", ";
    expected += fmt::format("`{}`", names[i]);
  }
  return std::unexpected(
      JsonError{fmt::format("unknown variant `{}`, expected one of {}", *word, expected), at});
}

}  // namespace morv_update::json
