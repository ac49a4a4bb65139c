// Environment entries and the PATH search.
#include "morv_core/environment.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

extern char** environ;

namespace morv_core {
namespace {

std::string_view name_of(std::string_view entry) { return entry.substr(0, entry.find('=')); }

// The names `set_for_this_process` added, which children do not inherit.
struct ProcessOnlyNames {
  std::mutex mutex;
  std::vector<std::string> names;
};

ProcessOnlyNames& process_only_names() {
  static ProcessOnlyNames names;
  return names;
}

}  // namespace

EnvLookup process_env() {
  return [](std::string_view name) -> std::optional<std::string> {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

std::vector<std::string> current_environment() {
  std::vector<std::string> out;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) out.emplace_back(*e);
  ProcessOnlyNames& own = process_only_names();
  const std::lock_guard lock(own.mutex);
  for (const std::string& name : own.names) remove_environment_entry(out, name);
  return out;
}

void set_for_this_process(std::string_view name, std::string_view value) {
  const std::string name_text(name);
  if (std::getenv(name_text.c_str()) != nullptr) return;
  if (::setenv(name_text.c_str(), std::string(value).c_str(), /*replace=*/0) != 0) return;
  ProcessOnlyNames& own = process_only_names();
  const std::lock_guard lock(own.mutex);
  own.names.push_back(name_text);
}

void set_environment_entry(std::vector<std::string>& env, std::string_view name,
                           std::string_view value) {
  std::string entry;
  entry.reserve(name.size() + 1 + value.size());
  entry.append(name).append("=").append(value);
  auto it = std::find_if(env.begin(), env.end(),
                         [&](const std::string& e) { return name_of(e) == name; });
  if (it == env.end()) {
    env.push_back(std::move(entry));
  } else {
    *it = std::move(entry);
  }
}

void remove_environment_entry(std::vector<std::string>& env, std::string_view name) {
  std::erase_if(env, [&](const std::string& e) { return name_of(e) == name; });
}

std::optional<std::string_view> environment_entry(const std::vector<std::string>& env,
                                                  std::string_view name) {
  for (const std::string& entry : env) {
    if (entry.size() > name.size() && entry[name.size()] == '=' && entry.starts_with(name)) {
      return std::string_view(entry).substr(name.size() + 1);
    }
  }
  return std::nullopt;
}

std::vector<std::string> overlay_environment(
    const std::vector<std::string>& base,
    std::span<const std::pair<std::string, std::string>> overlay) {
  std::vector<std::string> out;
  out.reserve(base.size() + overlay.size());
  for (const std::string& entry : base) {
    const std::size_t eq = entry.find('=');
    if (eq == std::string::npos) continue;
    set_environment_entry(out, std::string_view(entry).substr(0, eq),
                          std::string_view(entry).substr(eq + 1));
  }
  for (const auto& [name, value] : overlay) set_environment_entry(out, name, value);
  return out;
}

std::expected<std::string, int> find_program(std::string_view program,
                                             std::string_view search_path) {
  if (program.empty()) return std::unexpected(ENOENT);
  if (program.find('/') != std::string_view::npos) return std::string(program);
  int error = ENOENT;
  std::size_t pos = 0;
  while (pos <= search_path.size()) {
    std::size_t end = search_path.find(':', pos);
    if (end == std::string_view::npos) end = search_path.size();
    std::filesystem::path dir(search_path.substr(pos, end - pos));
    pos = end + 1;
    if (dir.empty()) dir = ".";
    if (dir.is_relative()) {
      std::error_code ec;
      dir = std::filesystem::current_path(ec) / dir;
      if (ec) continue;
    }
    const std::string candidate = (dir / program).lexically_normal().string();
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
      error = EACCES;
    }
  }
  return std::unexpected(error);
}

}  // namespace morv_core
