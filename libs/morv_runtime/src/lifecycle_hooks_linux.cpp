// Linux side of the lifecycle hooks. The activity directory holds a script
// that Pi runs as our user and files that we overwrite, so it must not sit
// where another user can create or replace it: /tmp is shared on Linux, so
// the directory goes into $XDG_RUNTIME_DIR or a private "morv-<uid>" there.

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "lifecycle_hooks.hpp"
#include "lifecycle_hooks_platform.hpp"
#include "log_target.hpp"
#include "morv_core/log.hpp"

namespace morv_runtime {
namespace {

constexpr std::string_view kCreateContext = "create agent activity directory";

// The cause goes into the displayed message too: without it the user sees
// only that no agent can start, not which directory is at fault.
morv_core::Error with_create_context(const morv_core::Error& cause) {
  return morv_core::Error(fmt::format("{}: {}", kCreateContext, cause.message()));
}

morv_core::Error os_error(const std::filesystem::path& path, int err) {
  return morv_core::Error(fmt::format("{}: {}", path.native(),
                                      std::error_code(err, std::generic_category()).message()));
}

// A directory we rely on for privacy: a real directory (a link is refused,
// whatever it points to), ours, and writable only by us.
morv_core::Result<void> check_private_directory(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return std::unexpected(os_error(path, errno));
  if (!S_ISDIR(info.st_mode)) {
    return morv_core::fail(fmt::format("{} is not a directory", path.native()));
  }
  if (info.st_uid != ::geteuid()) {
    return morv_core::fail(fmt::format("{} is not owned by the current user", path.native()));
  }
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return morv_core::fail(fmt::format("{} is writable by other users", path.native()));
  }
  return {};
}

morv_core::Result<void> ensure_private_directory(const std::filesystem::path& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    return std::unexpected(os_error(path, errno));
  }
  return check_private_directory(path);
}

// "morv-<uid>" (mode 0700) in $TMPDIR or /tmp.
morv_core::Result<std::filesystem::path> private_temp_parent(const morv_core::EnvLookup& env) {
  auto tmpdir = env("TMPDIR");
  const std::filesystem::path temp = tmpdir && !tmpdir->empty() ? *tmpdir : "/tmp";
  std::error_code ec;
  std::filesystem::create_directories(temp, ec);
  if (ec) return std::unexpected(os_error(temp, ec.value()));
  std::filesystem::path parent = temp / fmt::format("morv-{}", ::geteuid());
  if (auto made = ensure_private_directory(parent); !made) return std::unexpected(made.error());
  return parent;
}

// $XDG_RUNTIME_DIR when it is absolute and private, else the per-user
// directory in the temporary directory: a runtime directory that others can
// write (some set-ups point it at /tmp) must not stop every agent start.
morv_core::Result<std::filesystem::path> private_parent(const morv_core::EnvLookup& env) {
  std::optional<std::string> runtime_refusal;
  if (auto runtime_dir = env("XDG_RUNTIME_DIR");
      runtime_dir && !runtime_dir->empty() && runtime_dir->front() == '/') {
    std::filesystem::path parent(*runtime_dir);
    auto checked = check_private_directory(parent);
    if (checked) return parent;
    runtime_refusal = checked.error().message();
    morv_core::log::debug(kLogTarget,
                          "runtime directory not private; using the temporary directory",
                          {{"reason", *runtime_refusal}});
  }
  auto fallback = private_temp_parent(env);
  if (!fallback && runtime_refusal) {
    return morv_core::fail(fmt::format("{} (and XDG_RUNTIME_DIR was refused: {})",
                                       fallback.error().message(), *runtime_refusal));
  }
  return fallback;
}

}  // namespace

morv_core::Result<std::filesystem::path> agent_activity_directory(const morv_core::EnvLookup& env) {
  auto parent = private_parent(env);
  if (!parent) return std::unexpected(with_create_context(parent.error()));
  std::filesystem::path dir = *parent / kAgentActivityDirName;
  if (auto made = ensure_private_directory(dir); !made) {
    return std::unexpected(with_create_context(made.error()));
  }
  return dir;
}

namespace platform {

std::expected<std::filesystem::path, std::error_code> running_executable_path() {
  std::string buffer(PATH_MAX, '\0');
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return std::unexpected(std::error_code(errno, std::generic_category()));
    if (static_cast<std::size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(n));
      return std::filesystem::path(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace platform
}  // namespace morv_runtime
