// How ImGui's font size relates to an em for one font file: ImGui sizes a
// font by its ascent minus descent, the views by points per em.
#pragma once

#include <filesystem>
#include <vector>

namespace morv_native::ui {

// ImGui size units per em of the file's first face; 1.0 when the file
// cannot be read or parsed.
float imgui_size_per_em(const std::filesystem::path& file);

// The whole file, read at once (a CJK face is megabytes); empty when it
// cannot be read.
std::vector<unsigned char> read_font_file(const std::filesystem::path& file);

}  // namespace morv_native::ui
