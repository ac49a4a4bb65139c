// The generic error value of the application layers (runtime, desktop
// program, command-line tool): one innermost message plus the context each
// layer adds on the way out. Libraries keep their own error enumerations and
// are converted into this at the boundary with `Error::from`.
#pragma once

#include <expected>
#include <string>
#include <utility>
#include <vector>

namespace morv_core {

class Error {
 public:
  explicit Error(std::string message);

  // Any library error with a `message()` display text.
  template <class E>
  requires requires(const E& e) {
    { e.message() } -> std::convertible_to<std::string>;
  }
  static Error from(const E& e) { return Error(std::string(e.message())); }

  // Wraps this error in an outer context message, which becomes the
  // outermost (displayed) message.
  Error context(std::string message) &&;
  Error context(std::string message) const&;

  // What the desktop program shows: the outermost message.
  const std::string& message() const { return chain_.back(); }
  // Outermost first, innermost last (what the command-line tool prints as
  // "Error: …" followed by "Caused by:" lines).
  std::vector<std::string> chain() const;

  bool operator==(const Error&) const = default;

 private:
  std::vector<std::string> chain_;  // innermost first
};

template <class T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string message) {
  return std::unexpected(Error(std::move(message)));
}

}  // namespace morv_core
