// Process environment and home-directory look-ups for the runtime.
#include "environment.hpp"

#include <utility>

#include "morv_core/user_account.hpp"

namespace morv_runtime {

morv_core::EnvLookup env_table(std::map<std::string, std::string, std::less<>> table) {
  return [table = std::move(table)](std::string_view name) -> std::optional<std::string> {
    auto it = table.find(name);
    if (it == table.end()) return std::nullopt;
    return it->second;
  };
}

std::optional<std::filesystem::path> home_dir(const morv_core::EnvLookup& env) {
  const auto home = env("HOME");
  return morv_core::home_directory(home ? std::optional<std::string_view>(*home) : std::nullopt);
}

}  // namespace morv_runtime
