// Construction of new project records.
#include "morv_core/project.hpp"

namespace morv_core {

Project Project::make(std::string name, std::filesystem::path main_path) {
  Project p;
  p.id = ProjectId::random();
  p.name = std::move(name);
  p.main_path = std::move(main_path);
  p.kind = ProjectKind::Git;
  p.worktree_dir_template = "../worktrees/{repo}";
  p.created_at = now_utc();
  return p;
}

}  // namespace morv_core
