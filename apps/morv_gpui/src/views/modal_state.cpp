#include "views/modal_state.hpp"

#include <algorithm>

namespace morv_native {

void NewWorktreeForm::start(std::string base) {
  name.clear();
  branch.base = std::move(base);
}

void SettingsForm::show_stored(const morv_core::AppPrefs& prefs) {
  proxy_http = prefs.http_proxy;
  proxy_all = prefs.all_proxy;
  proxy_no = prefs.no_proxy;
}

void SettingsForm::show_environment(std::string shell, bool proxy_detected) {
  login_shell = std::move(shell);
  shell_proxy_detected = proxy_detected;
}

void ModalState::open(ModalKind kind, ImVec2 at) {
  if (kind.form == ModalForm::NewWorktree && kind.project) {
    NewWorktreeForm& form = new_worktree;
    form.branch_options.clear();
    if (!form.branch.base.empty()) form.branch_options.push_back(form.branch.base);
    form.branch.query.clear();
    form.branch.open = false;
    form.branch.highlight = 0;
  }
  shown = kind;
  anchor = at;
  centered = false;
  just_opened = true;
  form_height = 0;
}

void ModalState::open_default_base(const morv_core::ProjectId& project, std::string base,
                                   ImVec2 at) {
  default_base = std::move(base);
  open(ModalKind::of(ModalForm::ProjectDefaultBase, project), at);
}

void ModalState::open_force_removal(ForceRemoveForm form, const morv_core::ProjectId& project,
                                    ImVec2 at) {
  force_remove = std::move(form);
  open(ModalKind::of(ModalForm::ForceRemoveWorktree, project), at);
  centered = true;
}

void ModalState::offer_branches(const morv_core::ProjectId& project,
                                std::vector<std::string> names) {
  const std::string& base = new_worktree.branch.base;
  if (!base.empty() && std::find(names.begin(), names.end(), base) == names.end()) {
    names.push_back(base);
  }
  std::stable_sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  if (shown.form == ModalForm::NewWorktree && shown.project == project) {
    new_worktree.branch_options = std::move(names);
  }
}

}  // namespace morv_native
