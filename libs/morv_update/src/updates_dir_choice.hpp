// The pure rule behind `default_updates_dir`, apart from where its inputs
// come from, so every branch can be tested on any machine.
#pragma once

#include <filesystem>
#include <optional>

namespace morv_update {

// Linux: `xdg_data_home`/morv/updates when it is set and absolute, else
// `home`/.local/share/morv/updates. None without a home.
std::optional<std::filesystem::path> choose_linux_updates_dir(
    const char* xdg_data_home, const std::optional<std::filesystem::path>& home);

}  // namespace morv_update
