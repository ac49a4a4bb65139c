// How ImGui's font size relates to an em for one font file: ImGui sizes a
// font by its ascent minus descent, the views by points per em.
#pragma once

#include <filesystem>

namespace morv_native::ui {

// ImGui size units per em of the file's first face; 1.0 when the file
// cannot be read or parsed.
float imgui_size_per_em(const std::filesystem::path& file);

}  // namespace morv_native::ui
