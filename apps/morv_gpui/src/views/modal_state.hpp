// What the modal window keeps between frames: which form is open, where it
// sits, and the fields of every form. The forms draw from it and write into
// it; the application changes it only through the operations below, on the
// UI thread. Closing a form resets none of its fields, so a form opened
// again shows what was typed.
#pragma once

#include <imgui.h>

#include <optional>
#include <string>
#include <vector>

#include "morv_core/ids.hpp"
#include "morv_core/prefs.hpp"
#include "views/branch_picker.hpp"

namespace morv_native {

// The forms the modal window shows, one at a time.
enum class ModalForm {
  Closed,
  NewWorktree,
  ProjectDefaultBase,
  RemoveProject,
  ForceRemoveWorktree,
  Settings
};

// The open form and the project it concerns.
struct ModalKind {
  ModalForm form = ModalForm::Closed;
  std::optional<morv_core::ProjectId> project;  // for every form but Closed and Settings

  static ModalKind closed() { return {}; }
  static ModalKind settings() { return {ModalForm::Settings, std::nullopt}; }
  static ModalKind of(ModalForm form, morv_core::ProjectId project) { return {form, project}; }
  bool is_open() const { return form != ModalForm::Closed; }
  bool operator==(const ModalKind&) const = default;
};

// The title text of an open modal ("New worktree", ...); empty for Closed.
std::string modal_title(ModalForm form);

struct NewWorktreeForm {
  std::string name;
  BranchPicker branch;
  std::vector<std::string> branch_options;  // offered for the base branch

  // An empty name, and `base` as the base branch.
  void start(std::string base);
};

struct SettingsForm {
  std::string proxy_http, proxy_all, proxy_no;
  // Read when the form opens, not in every frame: the login shell the
  // agents start in, and whether the program's environment names an HTTPS
  // or all-traffic proxy.
  std::string login_shell;
  bool shell_proxy_detected = false;

  // The stored proxies in the three fields, replacing what they held.
  void show_stored(const morv_core::AppPrefs& prefs);
  void show_environment(std::string shell, bool proxy_detected);
};

// The worktree git refused to remove, offered for forced removal.
struct ForceRemoveForm {
  std::string path;
  std::string detail;  // git's error text
  std::optional<morv_core::ProjectId> project;
};

struct ModalState {
  ModalKind shown;
  ImVec2 anchor{320, 80};
  bool centered = false;     // centre on `anchor` instead of the popover rule
  bool just_opened = false;  // its dismiss test is skipped once
  // The open form's height as last drawn (0 before its first frame): the
  // window takes it, so a form never clips or scrolls.
  float form_height = 0;
  // Why the last submit of the open form queued nothing; shown in the form.
  std::string error;

  NewWorktreeForm new_worktree;
  std::string default_base;  // the Project default branch form's text
  SettingsForm settings;
  ForceRemoveForm force_remove;

  // Shows `kind` beside `at` in place of the open form. The New worktree
  // form of a project starts with its list closed, offering only its base
  // until the branches arrive.
  void open(ModalKind kind, ImVec2 at);
  // The Project default branch form of `project`, its field holding `base`.
  void open_default_base(const morv_core::ProjectId& project, std::string base, ImVec2 at);
  // The forced removal of the worktree git refused to remove, centred on
  // `at`.
  void open_force_removal(ForceRemoveForm form, const morv_core::ProjectId& project, ImVec2 at);
  void close() { shown = ModalKind::closed(); }
  // The branches loaded for `project`, offered only while its New worktree
  // form is open: sorted, without repeats, with the form's base among them.
  void offer_branches(const morv_core::ProjectId& project, std::vector<std::string> names);
};

}  // namespace morv_native
