// `UpdateStatus`: what the update thread reports to the desktop program and
// keeps in the status file `transactions/current.json`. Twelve variants, each
// a small value struct; every `version` is a release's version text as the
// semantic-version printer writes it ("0.3.0"). A value type, safe to move
// between threads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "morv_update/update_error.hpp"

namespace morv_update {

class UpdateStatus {
 public:
  // No update pending; also the status when nothing was ever recorded.
  struct Idle {
    bool operator==(const Idle&) const = default;
  };
  // The release feed is being fetched.
  struct Checking {
    bool operator==(const Checking&) const = default;
  };
  // A newer release exists and is not quarantined.
  struct UpdateAvailable {
    std::string version;
    bool operator==(const UpdateAvailable&) const = default;
  };
  struct Downloading {
    std::string version;
    std::uint64_t downloaded = 0;
    std::optional<std::uint64_t> total;  // none when neither feed nor server said
    bool operator==(const Downloading&) const = default;
  };
  // Size and SHA-256 of the download are being compared with the feed.
  struct Verifying {
    std::string version;
    bool operator==(const Verifying&) const = default;
  };
  // The disk image and the application inside it are being verified.
  struct InspectingBundle {
    std::string version;
    bool operator==(const InspectingBundle&) const = default;
  };
  // A verified image at `path` is ready for installation.
  struct Staged {
    std::string version;
    std::filesystem::path path;
    bool operator==(const Staged&) const = default;
  };
  struct Installing {
    std::string version;
    bool operator==(const Installing&) const = default;
  };
  // The new version was swapped back to its backup after unconfirmed launches.
  struct RollbackScheduled {
    std::string version;
    bool operator==(const RollbackScheduled&) const = default;
  };
  // The offered release was rolled back before and is not offered again.
  struct Quarantined {
    std::string version;
    bool operator==(const Quarantined&) const = default;
  };
  // The new application is in place and runs from the next launch.
  struct ReadyForNextLaunch {
    std::string version;
    bool operator==(const ReadyForNextLaunch&) const = default;
  };
  struct Failed {
    UpdateStage stage = UpdateStage::Check;
    bool retryable = false;
    std::string message;
    bool operator==(const Failed&) const = default;
  };

  using Value =
      std::variant<Idle, Checking, UpdateAvailable, Downloading, Verifying, InspectingBundle,
                   Staged, Installing, RollbackScheduled, Quarantined, ReadyForNextLaunch, Failed>;

  UpdateStatus() = default;
  template <class V>
  requires std::is_constructible_v<Value, V&&> UpdateStatus(V&& value)
      : value_(std::forward<V>(value)) {}  // NOLINT: implicit by design

  // The failure report of an error: stage and retry flag from its kind,
  // `message` its display text.
  static UpdateStatus failed_from(const UpdateError& error);

  const Value& value() const { return value_; }
  template <class V>
  const V* get() const {
    return std::get_if<V>(&value_);
  }

  // The "state" word of the status file, e.g. "update_available".
  std::string_view state_name() const;
  // Every state word, in the order of the alternatives of `Value`.
  static const std::vector<std::string_view>& state_names();

  // The update chip's short text; none for `Idle`.
  std::optional<std::string> compact_label() const;

  bool operator==(const UpdateStatus&) const = default;

 private:
  Value value_;
};

// Its status-file text, for test failure reports.
void PrintTo(const UpdateStatus& status, std::ostream* os);

}  // namespace morv_update
