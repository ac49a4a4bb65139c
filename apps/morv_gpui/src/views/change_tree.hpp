// The Changes view's tree of changed files: one directory level built from
// the change list (rebuilt every frame; only the folded set survives), the
// status letter and colour of each kind of change, and the drawing of a
// level with everything open below it.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "morv_git/status.hpp"
#include "ui/colour.hpp"
#include "ui/context.hpp"

namespace morv_native {

struct ChangeTreeDir {
  std::map<std::string, ChangeTreeDir> dirs;  // byte order
  std::vector<std::size_t> files;             // positions in the change list
};

ChangeTreeDir build_change_tree(const std::vector<morv_git::ChangedFile>& changes);

// "A", "M", ... and their colours; shared with the diff pane's header.
char change_letter(morv_git::ChangeKind kind);
ui::Color32 change_colour(morv_git::ChangeKind kind);

// The file row's name: the path's last component, the whole path when that
// is not an ordinary name; shown as text (U+FFFD for bytes that are not
// UTF-8).
std::string change_display_name(const std::string& path);

// The file's path as shown, "old{gap}→{gap}new" for a rename or copy.
std::string change_path_text(const morv_git::ChangedFile& file, std::string_view gap);

// Draws `dir` at `depth` into the current window; a click on a directory
// row folds or unfolds it in `collapsed`. Returns the path of the file
// clicked in this pass.
std::optional<std::string> draw_change_tree(const ui::Context& ctx, const ChangeTreeDir& dir,
                                            const std::vector<morv_git::ChangedFile>& changes,
                                            const std::string& parent, int depth,
                                            const std::optional<std::string>& selected,
                                            std::set<std::string>& collapsed);

}  // namespace morv_native
