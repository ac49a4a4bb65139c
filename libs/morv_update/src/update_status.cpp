// State words and the update chip's short texts.
#include "morv_update/update_status.hpp"

#include <fmt/format.h>

#include <limits>

#include "morv_core/overloaded.hpp"

namespace morv_update {

using morv_core::Overloaded;

UpdateStatus UpdateStatus::failed_from(const UpdateError& error) {
  return Failed{error.stage(), error.retryable(), error.message()};
}

const std::vector<std::string_view>& UpdateStatus::state_names() {
  static constexpr std::string_view kNames[] = {"idle",
                                                "checking",
                                                "update_available",
                                                "downloading",
                                                "verifying",
                                                "inspecting_bundle",
                                                "staged",
                                                "installing",
                                                "rollback_scheduled",
                                                "quarantined",
                                                "ready_for_next_launch",
                                                "failed"};
  static_assert(std::size(kNames) == std::variant_size_v<Value>);
  static const std::vector<std::string_view> names(std::begin(kNames), std::end(kNames));
  return names;
}

std::string_view UpdateStatus::state_name() const { return state_names().at(value_.index()); }

std::optional<std::string> UpdateStatus::compact_label() const {
  return std::visit(
      Overloaded{
          [](const Idle&) -> std::optional<std::string> { return std::nullopt; },
          [](const Checking&) -> std::optional<std::string> { return "Checking for updates"; },
          [](const UpdateAvailable& s) -> std::optional<std::string> {
            return fmt::format("Update {} available", s.version);
          },
          [](const Downloading& s) -> std::optional<std::string> {
            if (!s.total || *s.total == 0) return "Downloading update";
            constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
            const std::uint64_t scaled = s.downloaded > kMax / 100 ? kMax : s.downloaded * 100;
            return fmt::format("Updating \u00b7 {}%", scaled / *s.total);
          },
          [](const Verifying&) -> std::optional<std::string> { return "Verifying update"; },
          [](const InspectingBundle&) -> std::optional<std::string> {
            return "Inspecting signed app";
          },
          [](const Staged& s) -> std::optional<std::string> {
            return fmt::format("Update {} verified \u00b7 ready to install", s.version);
          },
          [](const Installing&) -> std::optional<std::string> {
            return "Installing update in background";
          },
          [](const RollbackScheduled& s) -> std::optional<std::string> {
            return fmt::format("Update {} rolled back \u00b7 applies next launch", s.version);
          },
          [](const Quarantined& s) -> std::optional<std::string> {
            return fmt::format("Update {} is quarantined", s.version);
          },
          [](const ReadyForNextLaunch& s) -> std::optional<std::string> {
            return fmt::format("Updated to {} \u00b7 applies next launch", s.version);
          },
          [](const Failed&) -> std::optional<std::string> { return "Update failed"; },
      },
      value_);
}

}  // namespace morv_update
