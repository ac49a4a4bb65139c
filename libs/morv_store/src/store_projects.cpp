// Store operations on projects, threads, remembered agents, the selected
// thread and proxies.
#include <fmt/format.h>

#include <algorithm>

#include "morv_core/log.hpp"
#include "morv_core/utf8.hpp"
#include "store_locked.hpp"

namespace morv_store {

using namespace morv_core;

namespace {

std::filesystem::path canonical_or_given(const std::filesystem::path& path) {
  if (auto canonical = canonical_path(path)) return *canonical;
  return path;
}

}  // namespace

StoreResult<AddedProject> Store::add_project(Project project) {
  return locked([&]() -> StoreResult<AddedProject> {
    for (const Project& p : data_.projects) {
      if (paths_equal(p.main_path, project.main_path)) return AddedProject{p.id, true};
    }
    log::info("morv_store", "add project",
              {{"name", project.name}, {"path", utf8_lossy(project.main_path.native())}});
    const ProjectId id = project.id;
    data_.projects.push_back(std::move(project));
    if (auto saved = save(); !saved) {
      data_.projects.pop_back();
      return std::unexpected(saved.error());
    }
    return AddedProject{id, false};
  });
}

StoreResult<void> Store::remove_project(ProjectId id) {
  return locked([&]() -> StoreResult<void> {
    std::vector<std::filesystem::path> workspaces;
    std::vector<ThreadId> threads;
    for (const AgentThread& t : data_.threads) {
      if (t.project_id == id) workspaces.push_back(t.workspace.path);
    }
    for (const AgentThread& t : data_.threads) {
      if (t.project_id == id) threads.push_back(t.id);
    }
    const auto removed_thread = [&](const ThreadId& t) {
      return std::find(threads.begin(), threads.end(), t) != threads.end();
    };
    std::erase_if(data_.projects, [&](const Project& p) { return p.id == id; });
    std::erase_if(data_.threads, [&](const AgentThread& t) { return t.project_id == id; });
    std::erase_if(data_.agent_bindings,
                  [&](const ThreadAgentBinding& b) { return removed_thread(b.thread_id); });
    if (data_.last_selected_thread_id && removed_thread(*data_.last_selected_thread_id)) {
      data_.last_selected_thread_id.reset();
    }
    data_.worktree_agents.extract_if([&](const WorktreeAgentMap::Entry& e) {
      return std::any_of(workspaces.begin(), workspaces.end(),
                         [&](const std::filesystem::path& w) { return paths_equal(e.first, w); });
    });
    return save();
  });
}

StoreResult<void> Store::set_quick_base(ProjectId id, std::string base) {
  return locked([&]() -> StoreResult<void> {
    const auto it = std::find_if(data_.projects.begin(), data_.projects.end(),
                                 [&](const Project& p) { return p.id == id; });
    if (it == data_.projects.end()) return std::unexpected(StoreError::not_found());
    it->quick_base = std::move(base);
    return save();
  });
}

const Project* Store::project(const ProjectId& id) const {
  for (const Project& p : data_.projects) {
    if (p.id == id) return &p;
  }
  return nullptr;
}

const AgentThread* Store::thread(const ThreadId& id) const {
  for (const AgentThread& t : data_.threads) {
    if (t.id == id) return &t;
  }
  return nullptr;
}

std::vector<AgentThread> Store::threads_for_project(const ProjectId& id) const {
  std::vector<AgentThread> out;
  for (const AgentThread& t : data_.threads) {
    if (t.project_id == id) out.push_back(t);
  }
  return out;
}

const AgentThread* Store::thread_for_git_worktree(const ProjectId& id,
                                                  const std::filesystem::path& path) const {
  for (const AgentThread& t : data_.threads) {
    if (t.project_id == id && t.workspace.is_git_worktree() && paths_equal(t.workspace.path, path))
      return &t;
  }
  return nullptr;
}

StoreResult<std::optional<AgentThread>> Store::ensure_git_thread(ProjectId id,
                                                                 std::filesystem::path path,
                                                                 std::string title) {
  return locked([&]() -> StoreResult<std::optional<AgentThread>> {
    if (const AgentThread* existing = thread_for_git_worktree(id, path)) return *existing;
    // Under the lock: a worktree removed before this point gets no thread,
    // and the removal of one removed later finds this thread when it takes
    // the lock to remove it (`remove_git_thread`).
    if (!names_directory(path)) return std::nullopt;
    const Timestamp now = now_utc();
    AgentThread thread;
    thread.id = ThreadId::random();
    thread.project_id = id;
    thread.title = std::move(title);
    thread.workspace = ThreadWorkspace::git_worktree(canonical_or_given(path));
    thread.selected_agent = agent_for_worktree(path);
    thread.created_at = now;
    thread.updated_at = now;
    auto inserted = insert_thread(std::move(thread));
    if (!inserted) return std::unexpected(std::move(inserted.error()));
    return std::move(*inserted);
  });
}

StoreResult<AgentThread> Store::create_directory_thread(ProjectId id, std::filesystem::path path,
                                                        std::optional<std::string> title) {
  return locked([&]() -> StoreResult<AgentThread> {
    const auto project = std::find_if(data_.projects.begin(), data_.projects.end(),
                                      [&](const Project& p) { return p.id == id; });
    if (project == data_.projects.end() || project->kind != ProjectKind::Directory) {
      return std::unexpected(StoreError::not_found());
    }
    const std::vector<AgentThread> siblings = threads_for_project(id);
    if (!title) {
      // The first "Thread {n}" no thread of this project bears, counting from
      // the number of its threads plus one.
      for (std::size_t n = siblings.size() + 1;; ++n) {
        std::string candidate = fmt::format("Thread {}", n);
        if (std::none_of(siblings.begin(), siblings.end(),
                         [&](const AgentThread& t) { return t.title == candidate; })) {
          title = std::move(candidate);
          break;
        }
      }
    }
    const Timestamp now = now_utc();
    AgentThread thread;
    thread.id = ThreadId::random();
    thread.project_id = id;
    thread.title = std::move(*title);
    thread.workspace = ThreadWorkspace::directory(canonical_or_given(path));
    // Only a project's first thread inherits the remembered agent.
    if (siblings.empty()) thread.selected_agent = agent_for_worktree(path);
    thread.created_at = now;
    thread.updated_at = now;
    return insert_thread(std::move(thread));
  });
}

StoreResult<AgentThread> Store::ensure_directory_thread(ProjectId id, std::filesystem::path path) {
  return locked([&]() -> StoreResult<AgentThread> {
    for (const AgentThread& t : data_.threads) {
      if (t.project_id == id) return t;
    }
    return create_directory_thread(id, path);
  });
}

StoreResult<AgentThread> Store::insert_thread(AgentThread thread) {
  return locked([&]() -> StoreResult<AgentThread> {
    data_.threads.push_back(thread);
    if (auto saved = save(); !saved) {
      data_.threads.pop_back();
      return std::unexpected(saved.error());
    }
    return thread;
  });
}

StoreResult<void> Store::remove_thread(ThreadId id) {
  return locked([&]() -> StoreResult<void> {
    auto threads = data_.threads;
    auto bindings = data_.agent_bindings;
    const auto selected = data_.last_selected_thread_id;
    std::erase_if(data_.threads, [&](const AgentThread& t) { return t.id == id; });
    std::erase_if(data_.agent_bindings,
                  [&](const ThreadAgentBinding& b) { return b.thread_id == id; });
    if (data_.last_selected_thread_id == id) data_.last_selected_thread_id.reset();
    if (auto saved = save(); !saved) {
      data_.threads = std::move(threads);
      data_.agent_bindings = std::move(bindings);
      data_.last_selected_thread_id = selected;
      return saved;
    }
    return {};
  });
}

StoreResult<std::optional<ThreadId>> Store::remove_git_thread(ProjectId id,
                                                              std::filesystem::path path) {
  return locked([&]() -> StoreResult<std::optional<ThreadId>> {
    const AgentThread* found = thread_for_git_worktree(id, path);
    if (found == nullptr) return std::nullopt;
    const ThreadId thread = found->id;
    if (auto removed = remove_thread(thread); !removed) return std::unexpected(removed.error());
    return thread;
  });
}

std::optional<AgentKind> Store::agent_for_thread(const ThreadId& id) const {
  const AgentThread* t = thread(id);
  return t ? t->selected_agent : std::nullopt;
}

StoreResult<void> Store::set_agent_for_thread(ThreadId id, AgentKind agent) {
  return locked([&]() -> StoreResult<void> {
    const auto it = std::find_if(data_.threads.begin(), data_.threads.end(),
                                 [&](const AgentThread& t) { return t.id == id; });
    if (it == data_.threads.end()) return std::unexpected(StoreError::not_found());
    if (it->selected_agent == agent) return {};
    const auto previous_agent = it->selected_agent;
    const Timestamp previous_update = it->updated_at;
    it->selected_agent = agent;
    it->updated_at = now_utc();
    if (auto saved = save(); !saved) {
      it->selected_agent = previous_agent;
      it->updated_at = previous_update;
      return saved;
    }
    return {};
  });
}

std::optional<AgentKind> Store::agent_for_worktree(const std::filesystem::path& path) const {
  if (data_.worktree_agents.empty()) return std::nullopt;
  if (const AgentKind* exact = data_.worktree_agents.find(canonical_or_given(path))) return *exact;
  for (const auto& [key, agent] : data_.worktree_agents) {
    if (paths_equal(key, path)) return agent;
  }
  return std::nullopt;
}

StoreResult<void> Store::remove_agent_for_worktree(std::filesystem::path path) {
  return locked([&]() -> StoreResult<void> {
    const WorktreeAgentMap before = data_.worktree_agents;
    const auto removed = data_.worktree_agents.extract_if(
        [&](const WorktreeAgentMap::Entry& e) { return paths_equal(e.first, path); });
    if (removed.empty()) return {};
    if (auto saved = save(); !saved) {
      data_.worktree_agents = before;
      return saved;
    }
    return {};
  });
}

StoreResult<void> Store::set_last_selected_thread(std::optional<ThreadId> id) {
  return locked([&]() -> StoreResult<void> {
    if (data_.last_selected_thread_id == id) return {};
    const auto previous = data_.last_selected_thread_id;
    data_.last_selected_thread_id = id;
    if (auto saved = save(); !saved) {
      data_.last_selected_thread_id = previous;
      return saved;
    }
    return {};
  });
}

StoreResult<void> Store::set_proxy(std::string http_proxy, std::string all_proxy,
                                   std::string no_proxy) {
  return locked([&]() -> StoreResult<void> {
    const AppPrefs before = data_.prefs;
    data_.prefs.http_proxy = std::move(http_proxy);
    data_.prefs.all_proxy = std::move(all_proxy);
    data_.prefs.no_proxy = std::move(no_proxy);
    if (auto saved = save(); !saved) {
      data_.prefs = before;
      return saved;
    }
    return {};
  });
}

}  // namespace morv_store
