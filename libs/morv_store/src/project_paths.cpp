// Directory and name rules of a project registration.
#include "morv_store/project_paths.hpp"

#include <fmt/format.h>

#include <system_error>

#include "morv_core/paths.hpp"
#include "morv_core/utf8.hpp"

namespace morv_store {

morv_core::Result<std::filesystem::path> resolve_project_directory(
    const std::filesystem::path& typed) {
  std::error_code ec;
  auto canonical = std::filesystem::canonical(typed, ec);
  if (ec) {
    return std::unexpected(
        morv_core::Error(ec.message())
            .context(fmt::format("open project directory {}", morv_core::path_text(typed))));
  }
  if (!std::filesystem::is_directory(canonical, ec)) {
    return morv_core::fail(
        fmt::format("project path is not a directory: {}", morv_core::path_text(canonical)));
  }
  return canonical;
}

std::string name_from_path(const std::filesystem::path& path, std::string_view fallback) {
  const auto components = morv_core::path_components(path.native());
  if (components.empty()) return std::string(fallback);
  const std::string_view name = components.back();
  if (name == "/" || name == "." || name == ".." || !morv_core::is_valid_utf8(name)) {
    return std::string(fallback);
  }
  return std::string(name);
}

}  // namespace morv_store
