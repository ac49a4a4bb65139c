// macOS side of the lifecycle hooks: the activity directory lives in the
// per-user temporary directory, which the system keeps private to the user
// ($TMPDIR when set), and the running executable comes from the loader.

#include <fmt/format.h>
#include <mach-o/dyld.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

#include "lifecycle_hooks.hpp"
#include "lifecycle_hooks_platform.hpp"

namespace morv_runtime {
namespace {

std::filesystem::path per_user_temp_dir(const morv_core::EnvLookup& env) {
  if (auto tmpdir = env("TMPDIR"); tmpdir && !tmpdir->empty()) return *tmpdir;
  std::string buffer(PATH_MAX, '\0');
  const std::size_t n = ::confstr(_CS_DARWIN_USER_TEMP_DIR, buffer.data(), buffer.size());
  if (n == 0 || n > buffer.size()) return "/tmp";
  buffer.resize(n - 1);
  return buffer;
}

}  // namespace

morv_core::Result<std::filesystem::path> agent_activity_directory(const morv_core::EnvLookup& env) {
  std::filesystem::path dir = per_user_temp_dir(env) / kAgentActivityDirName;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    return morv_core::fail(
        fmt::format("create agent activity directory: {}: {}", dir.native(), ec.message()));
  }
  return dir;
}

namespace platform {

std::expected<std::filesystem::path, std::error_code> running_executable_path() {
  std::uint32_t size = 0;
  ::_NSGetExecutablePath(nullptr, &size);
  std::string buffer(size, '\0');
  if (::_NSGetExecutablePath(buffer.data(), &size) != 0) {
    return std::unexpected(std::make_error_code(std::errc::filename_too_long));
  }
  buffer.resize(std::char_traits<char>::length(buffer.c_str()));
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(buffer.c_str(), nullptr),
                                                       &std::free);
  if (!resolved) return std::unexpected(std::error_code(errno, std::generic_category()));
  return std::filesystem::path(resolved.get());
}

}  // namespace platform
}  // namespace morv_runtime
