// `UpdateError`, the one error value of every updater operation, and
// `UpdateStage`, the step a failed update pass names. The kind alone fixes
// the display prefix, the stage and whether a retry may help, wherever the
// error arose. A value type: copy it freely between threads.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>
#include <system_error>

namespace morv_update {

// In JSON: "check", "download", "verify", "install".
enum class UpdateStage { Check, Download, Verify, Install };

std::string_view stage_name(UpdateStage stage);

class UpdateError {
 public:
  enum class Kind { Http, Parse, Io, Unsupported, Integrity, Authenticity, Install };

  // Transport failures and unexpected HTTP statuses.
  static UpdateError http(std::string message);
  // JSON, version-text and feed-document errors.
  static UpdateError parse(std::string message);
  // An operating-system error (file system, process start); the display
  // text is the error's own text.
  static UpdateError io(std::error_code code);
  // The same, for a failure at a step on a path: the user sees only the
  // system's text, as above; the step and the path go to the log, so the
  // file concerned can be found.
  static UpdateError io(std::error_code code, std::string_view step,
                        const std::filesystem::path& path);
  // An I/O failure that has no errno of its own, such as a missing home
  // directory; the text is shown after "io: " unchanged.
  static UpdateError io(std::string message);
  // No applicable release for this system.
  static UpdateError unsupported(std::string message);
  // Size, hash and content mismatches.
  static UpdateError integrity(std::string message);
  // Signature, code-signing and tool failures.
  static UpdateError authenticity(std::string message);
  // Install transaction errors.
  static UpdateError install(std::string message);

  Kind kind() const { return kind_; }
  // The message without the kind's prefix (the OS text for `Io`).
  const std::string& detail() const { return detail_; }
  // The wrapped OS error of `Io`; empty for every other kind.
  std::error_code code() const { return code_; }

  // The text the user sees: e.g. "update integrity: cached artifact size
  // mismatch", "io: No such file or directory".
  std::string message() const;

  UpdateStage stage() const;
  bool retryable() const;

  bool operator==(const UpdateError&) const = default;

 private:
  UpdateError(Kind kind, std::string detail, std::error_code code = {})
      : kind_(kind), detail_(std::move(detail)), code_(code) {}

  Kind kind_;
  std::string detail_;
  std::error_code code_;
};

void PrintTo(const UpdateError& error, std::ostream* os);

}  // namespace morv_update
