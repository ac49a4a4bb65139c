// The sidebar's rules that need no drawing: which projects a search shows,
// what a project's header badge says and how the header shares its width.
#pragma once

#include <string>
#include <string_view>

#include "morv_core/snapshot.hpp"

namespace morv_native {

// Its quick base, or "origin/main".
std::string default_base_label(const morv_core::Project& project);

// `filter` is already lower-cased; an empty one shows every project.
bool project_matches(const morv_core::ProjectSnapshot& project, std::string_view filter);

// "default {base}" for a git project, "{n} thread{s}" for a directory one.
std::string project_badge(const morv_core::ProjectSnapshot& project);

// The badge's width in a header with `space` between the title's start and
// the badge's end, given the title's and the badge's own widths.
float badge_share(float space, float title_width, float badge_width);

}  // namespace morv_native
