// What the lifecycle hooks need from the operating system, one
// implementation per platform (lifecycle_hooks_linux.cpp here).
#pragma once

#include <expected>
#include <filesystem>
#include <system_error>

namespace morv_runtime::platform {

// The running executable's path as the operating system reports it.
[[nodiscard]] std::expected<std::filesystem::path, std::error_code> running_executable_path();

}  // namespace morv_runtime::platform
