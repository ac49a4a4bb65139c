// Display texts, stages and retry flags of the updater's error kinds.
#include "morv_update/update_error.hpp"

#include <ostream>

#include "morv_core/log.hpp"

namespace morv_update {

std::string_view stage_name(UpdateStage stage) {
  switch (stage) {
    case UpdateStage::Check:
      return "check";
    case UpdateStage::Download:
      return "download";
    case UpdateStage::Verify:
      return "verify";
    case UpdateStage::Install:
      return "install";
  }
  return "check";
}

UpdateError UpdateError::http(std::string message) { return {Kind::Http, std::move(message)}; }
UpdateError UpdateError::parse(std::string message) { return {Kind::Parse, std::move(message)}; }
UpdateError UpdateError::io(std::error_code code) { return {Kind::Io, code.message(), code}; }
UpdateError UpdateError::io(std::error_code code, std::string_view step,
                            const std::filesystem::path& path) {
  morv_core::log::warn(
      "morv_update", "file operation failed",
      {{"step", std::string(step)}, {"path", path.string()}, {"error", code.message()}});
  return io(code);
}
UpdateError UpdateError::io(std::string message) { return {Kind::Io, std::move(message)}; }
UpdateError UpdateError::unsupported(std::string message) {
  return {Kind::Unsupported, std::move(message)};
}
UpdateError UpdateError::integrity(std::string message) {
  return {Kind::Integrity, std::move(message)};
}
UpdateError UpdateError::authenticity(std::string message) {
  return {Kind::Authenticity, std::move(message)};
}
UpdateError UpdateError::install(std::string message) {
  return {Kind::Install, std::move(message)};
}

std::string UpdateError::message() const {
  switch (kind_) {
    case Kind::Http:
      return "http: " + detail_;
    case Kind::Parse:
      return "parse: " + detail_;
    case Kind::Io:
      return "io: " + detail_;
    case Kind::Unsupported:
      return "unsupported update: " + detail_;
    case Kind::Integrity:
      return "update integrity: " + detail_;
    case Kind::Authenticity:
      return "update authenticity: " + detail_;
    case Kind::Install:
      return "update install: " + detail_;
  }
  return detail_;
}

UpdateStage UpdateError::stage() const {
  switch (kind_) {
    case Kind::Http:
    case Kind::Io:
      return UpdateStage::Download;
    case Kind::Parse:
    case Kind::Unsupported:
      return UpdateStage::Check;
    case Kind::Integrity:
    case Kind::Authenticity:
      return UpdateStage::Verify;
    case Kind::Install:
      return UpdateStage::Install;
  }
  return UpdateStage::Check;
}

bool UpdateError::retryable() const { return kind_ == Kind::Http || kind_ == Kind::Io; }

void PrintTo(const UpdateError& error, std::ostream* os) { *os << error.message(); }

}  // namespace morv_update
