// The runner's core with its seams exposed: which launcher starts the
// process and where standard output goes. The public runner and the diff
// engine's streaming reads are built on it. `env` is set on top of the
// inherited environment, for the few calls that must read git's own words.
#pragma once

#include <expected>
#include <filesystem>
#include <span>
#include <string_view>

#include "morv_git/error.hpp"
#include "process.hpp"

namespace morv_git::detail {

[[nodiscard]] std::expected<void, GitError> run_git(const ProcessLauncher& launcher,
                                                    const std::filesystem::path& dir,
                                                    std::span<const std::string_view> args,
                                                    OutputSink& out,
                                                    const morv_core::EnvOverlay& env = {});

}  // namespace morv_git::detail
