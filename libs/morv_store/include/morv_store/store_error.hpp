// The store's error value: what opening, saving and every store operation
// can fail with. `message()` is the fixed display text; `debug()` the form
// printed when the desktop program cannot open its state at start-up.
#pragma once

#include <cstdint>
#include <expected>
#include <iosfwd>
#include <optional>
#include <string>
#include <system_error>

namespace morv_store {

inline constexpr std::uint32_t kSupportedSchema = 3;

class StoreError {
 public:
  enum class Kind {
    Io,
    Json,
    NotFound,
    ProviderSessionConflict,
    UnsupportedSchema,
    // An instance's launch generation cannot be raised any further; raising
    // it would reuse the event-file names of an earlier generation.
    GenerationExhausted,
  };

  static StoreError io(std::error_code code);
  // For failures the system reports without an errno of their own text.
  static StoreError io(std::error_code code, std::string text);
  static StoreError json(std::string text);
  static StoreError not_found();
  static StoreError provider_session_conflict();
  static StoreError unsupported_schema(std::uint64_t found, std::uint32_t supported);
  static StoreError generation_exhausted();

  Kind kind() const { return kind_; }
  // The operating-system error of an Io failure.
  std::error_code code() const { return code_; }
  std::uint64_t found_schema() const { return found_; }
  std::uint32_t supported_schema() const { return supported_; }

  // "io: {}", "json: {}", "project not found", "provider session is already
  // bound to another thread", "state schema {} is newer than supported
  // schema {}", "agent generation is at its maximum".
  std::string message() const;
  // The variant's name; Io and Json add their inner error in parentheses,
  // UnsupportedSchema its fields in braces.
  std::string debug() const;
  // The inner error's text for Io and Json; none for the others.
  std::optional<std::string> cause() const;

  bool operator==(const StoreError&) const = default;

 private:
  explicit StoreError(Kind kind) : kind_(kind) {}

  Kind kind_;
  std::error_code code_;
  std::string text_;  // inner error text of Io and Json
  std::uint64_t found_ = 0;
  std::uint32_t supported_ = 0;
};

// So gtest prints the structure rather than bytes.
void PrintTo(const StoreError& error, std::ostream* os);

template <class T>
using StoreResult = std::expected<T, StoreError>;

}  // namespace morv_store
