#include "views/sidebar_rules.hpp"

#include <algorithm>
#include <string>

#include "morv_core/utf8.hpp"
#include "views/text_case.hpp"

namespace morv_native {

namespace {

bool contains_lower(std::string_view text, std::string_view filter) {
  return unicode_lower(text).find(filter) != std::string::npos;
}

}  // namespace

std::string default_base_label(const morv_core::Project& project) {
  return project.quick_base.value_or("origin/main");
}

bool project_matches(const morv_core::ProjectSnapshot& project, std::string_view filter) {
  if (filter.empty()) return true;
  if (contains_lower(project.project.name, filter)) return true;
  for (const auto& wt : project.worktrees) {
    // A directory name that is not valid UTF-8 cannot match.
    const std::string name = wt.path.filename().string();
    if (morv_core::is_valid_utf8(name) && contains_lower(name, filter)) return true;
    if (contains_lower(wt.branch.value_or(""), filter)) return true;
  }
  for (const auto& thread : project.threads) {
    if (contains_lower(thread.title, filter)) return true;
  }
  return false;
}

std::string project_badge(const morv_core::ProjectSnapshot& project) {
  // Built every frame for every project: plain appends, no formatting.
  if (project.project.kind == morv_core::ProjectKind::Git)
    return "default " + default_base_label(project.project);
  const std::size_t n = project.threads.size();
  return std::to_string(n) + (n == 1 ? " thread" : " threads");
}

float badge_share(float space, float title_width, float badge_width) {
  if (title_width + badge_width <= space) return badge_width;
  return std::min(badge_width, 0.46f * space);
}

}  // namespace morv_native
