#include "app/gui_path.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <system_error>

#include "morv_core/utf8.hpp"
#include "platform/desktop_deps.hpp"

namespace morv_native {
namespace {

constexpr std::array<std::string_view, 7> kSkipped = {
    "_", "PWD", "TERM", "SHLVL", "OLDPWD", "TERM_PROGRAM", "TERM_PROGRAM_VERSION"};

bool valid_utf8(std::string_view s) { return morv_core::is_valid_utf8(s); }

std::string as_text(const std::filesystem::path& p) { return morv_core::utf8_lossy(p.native()); }

// The installed Node.js versions' bin directories, newest name last in
// ascending path order, returned in descending order.
std::vector<std::filesystem::path> node_bins(const std::filesystem::path& home) {
  std::vector<std::filesystem::path> bins;
  std::error_code ec;
  std::filesystem::directory_iterator it(home / ".nvm/versions/node", ec);
  if (ec) return bins;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::filesystem::path bin = it->path() / "bin";
    std::error_code dir_ec;
    if (std::filesystem::is_directory(bin, dir_ec)) bins.push_back(std::move(bin));
  }
  // Component by component, bytes compared (path's own order).
  std::sort(bins.begin(), bins.end());
  std::reverse(bins.begin(), bins.end());
  return bins;
}

}  // namespace

EnvRecords importable_env_records(std::string_view output) {
  EnvRecords records;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\0', start);
    if (end == std::string_view::npos) end = output.size();
    const std::string_view record = output.substr(start, end - start);
    start = end + 1;
    const std::size_t eq = record.find('=');
    if (record.empty() || eq == std::string_view::npos || eq == 0) continue;
    const std::string_view name = record.substr(0, eq);
    const std::string_view value = record.substr(eq + 1);
    if (!valid_utf8(name) || !valid_utf8(value)) continue;
    if (std::find(kSkipped.begin(), kSkipped.end(), name) != kSkipped.end()) continue;
    records.emplace_back(std::string(name), std::string(value));
  }
  return records;
}

EnvRecords read_login_environment(const DesktopDeps& deps) {
  auto outcome =
      run_process(*deps.processes, deps.login_shell(), {"-ilc", "/usr/bin/env -0"}, true);
  if (!outcome || !outcome->success()) return {};
  return importable_env_records(outcome->stdout_bytes);
}

void set_login_environment(const EnvRecords& records) {
  for (const auto& [name, value] : records) ::setenv(name.c_str(), value.c_str(), 1);
}

std::vector<std::filesystem::path> path_candidates(
    const std::optional<std::filesystem::path>& home) {
  std::vector<std::filesystem::path> candidates = {"/opt/homebrew/bin", "/opt/homebrew/sbin",
                                                   "/usr/local/bin", "/usr/local/sbin"};
  if (home) {
    candidates.push_back(*home / ".local/bin");
    candidates.push_back(*home / ".cargo/bin");
    for (auto& bin : node_bins(*home)) candidates.push_back(std::move(bin));
  }
  return candidates;
}

std::string complete_path(std::string_view current,
                          const std::vector<std::filesystem::path>& candidates) {
  std::vector<std::string> entries;
  const std::string text = morv_core::utf8_lossy(current);
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(':', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) entries.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
    std::string candidate = as_text(*it);
    if (std::find(entries.begin(), entries.end(), candidate) == entries.end()) {
      entries.insert(entries.begin(), std::move(candidate));
    }
  }
  for (const char* system : {"/usr/bin", "/bin", "/usr/sbin", "/sbin"}) {
    if (std::find(entries.begin(), entries.end(), system) == entries.end()) {
      entries.emplace_back(system);
    }
  }
  std::string joined;
  for (const std::string& entry : entries) {
    if (!joined.empty()) joined += ':';
    joined += entry;
  }
  return joined;
}

void complete_gui_path(const DesktopDeps& deps) {
  const std::optional<std::string> home = deps.env("HOME");
  const std::optional<std::string> path = deps.env("PATH");
  const std::optional<std::filesystem::path> home_path =
      home ? std::optional<std::filesystem::path>(*home) : std::nullopt;
  const std::string completed = complete_path(path.value_or(""), path_candidates(home_path));
  ::setenv("PATH", completed.c_str(), 1);
}

}  // namespace morv_native
