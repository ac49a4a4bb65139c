// The rules of the modal forms that do not need a frame: which branches the
// base-branch picker offers, how it answers the keyboard, the one line of
// git's refusal the force-removal card shows, the login shell's proxy note
// and the names git would misread as options.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "views/branch_picker.hpp"

namespace morv_native {

// The options, in their order, whose lower-case form starts with the
// lower-case, trimmed query (all of them for an empty query).
std::vector<std::string> branch_matches(const std::vector<std::string>& options,
                                        std::string_view query);

// What happened to the base-branch picker in one frame.
struct BranchPickerEvents {
  bool field_activated = false;  // text changed, focus gained or clicked
  bool toggle_clicked = false;
  bool field_focused = false;
  bool down = false, up = false, enter = false;
};
// Applies one frame's events in the form's order and returns the matches
// the list shows.
std::vector<std::string> step_branch_picker(BranchPicker& picker,
                                            const std::vector<std::string>& options,
                                            const BranchPickerEvents& events);
// A branch chosen from the list (click or Enter).
void choose_branch(BranchPicker& picker, const std::string& branch);

// The last meaningful line of git's refusal, cut to 260 characters.
std::string force_remove_detail_line(std::string_view detail);

// Whether the program's environment names an HTTPS or all-traffic proxy
// (an empty value counts); `lookup` answers whether a variable is set.
bool shell_proxy_detected(const std::function<bool(const char*)>& lookup);

// The refusal of a worktree name or base that git would read as an option,
// in the words of the git layer; none when both are safe.
std::optional<std::string> option_like_refusal(std::string_view name, std::string_view base);

std::string trim_white(std::string_view text);

}  // namespace morv_native
