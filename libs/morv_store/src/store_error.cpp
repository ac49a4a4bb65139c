// Display and debug texts of store errors.
#include "morv_store/store_error.hpp"

#include <fmt/format.h>

#include <ostream>

namespace morv_store {

StoreError StoreError::io(std::error_code code) { return io(code, code.message()); }

StoreError StoreError::io(std::error_code code, std::string text) {
  StoreError e(Kind::Io);
  e.code_ = code;
  e.text_ = std::move(text);
  return e;
}

StoreError StoreError::json(std::string text) {
  StoreError e(Kind::Json);
  e.text_ = std::move(text);
  return e;
}

StoreError StoreError::not_found() { return StoreError(Kind::NotFound); }

StoreError StoreError::provider_session_conflict() {
  return StoreError(Kind::ProviderSessionConflict);
}

StoreError StoreError::unsupported_schema(std::uint64_t found, std::uint32_t supported) {
  StoreError e(Kind::UnsupportedSchema);
  e.found_ = found;
  e.supported_ = supported;
  return e;
}

StoreError StoreError::generation_exhausted() { return StoreError(Kind::GenerationExhausted); }

std::string StoreError::message() const {
  switch (kind_) {
    case Kind::Io:
      return "io: " + text_;
    case Kind::Json:
      return "json: " + text_;
    case Kind::NotFound:
      return "project not found";
    case Kind::ProviderSessionConflict:
      return "provider session is already bound to another thread";
    case Kind::UnsupportedSchema:
      return fmt::format("state schema {} is newer than supported schema {}", found_, supported_);
    case Kind::GenerationExhausted:
      return "agent generation is at its maximum";
  }
  return {};
}

std::string StoreError::debug() const {
  switch (kind_) {
    case Kind::Io:
      return fmt::format("Io(Os {{ code: {}, message: \"{}\" }})", code_.value(), text_);
    case Kind::Json:
      return fmt::format("Json(\"{}\")", text_);
    case Kind::NotFound:
      return "NotFound";
    case Kind::ProviderSessionConflict:
      return "ProviderSessionConflict";
    case Kind::UnsupportedSchema:
      return fmt::format("UnsupportedSchema {{ found: {}, supported: {} }}", found_, supported_);
    case Kind::GenerationExhausted:
      return "GenerationExhausted";
  }
  return {};
}

std::optional<std::string> StoreError::cause() const {
  if (kind_ == Kind::Io || kind_ == Kind::Json) return text_;
  return std::nullopt;
}

void PrintTo(const StoreError& error, std::ostream* os) { *os << error.debug(); }

}  // namespace morv_store
