// `MorvApp`'s logic on a real runtime over a temporary store, without a
// window: start-up requests, the queue's refusals, the duplicate guards,
// every kind of completion, the queue chip and the update-status toasts.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <thread>

#include "app_fixture.hpp"
#include "morv_core/log.hpp"
#include "morv_runtime/runtime_testing.hpp"
#include "morv_store/store.hpp"
#include "morv_testing/eventually.hpp"
#include "morv_testing/files.hpp"
#include "morv_update/install_manifest.hpp"
#include "morv_update/updates_dir.hpp"

namespace morv_native::testing {
namespace {

using morv_core::ProjectId;
using morv_core::ThreadId;

ActionCompletion ok(ActionOutput output) { return {0, std::move(output)}; }
ActionCompletion err(std::string text) { return {0, std::unexpected(std::move(text))}; }

morv_git::ChangedFile changed(std::string path) {
  morv_git::ChangedFile f;
  f.path = std::move(path);
  return f;
}

// The update pass starts with the first picture, once, and not before it.
TEST(MorvAppStartup, StartsWhatWaitsForTheFirstPictureOnce) {
  int started = 0;
  AppFixture f({.after_first_picture = [&started] { ++started; }});
  f.frame();
  f.frame();
  EXPECT_EQ(started, 0) << "frames drawn before the picture was shown";
  f.app().shown();
  EXPECT_EQ(started, 1);
  f.app().shown();
  EXPECT_EQ(started, 1) << "a second call starts nothing";
}

TEST(MorvAppStartup, QueuesTheRefreshThenTheDirectoryWithTheProjectCount) {
  morv_testing::TempDir outside;
  const std::filesystem::path plain = outside.path() / "plain";
  std::filesystem::create_directories(plain);
  AppFixture f({.project_dir = plain, .stored_projects = 3});
  ASSERT_EQ(pending_actions(f.app()).size(), 2u);
  EXPECT_TRUE(std::holds_alternative<pending::RefreshingProjects>(pending_actions(f.app()).at(1)));
  const auto* adding = std::get_if<pending::AddingProject>(&pending_actions(f.app()).at(2));
  ASSERT_NE(adding, nullptr);
  EXPECT_EQ(adding->count_before, 3u);
  EXPECT_EQ(f.app().queue_chip(), "Refreshing projects · +1");

  f.finish_pending();
  EXPECT_EQ(toast_text(f.app()), "Directory added · Git worktrees unavailable");
  EXPECT_EQ(f.runtime().snapshot().projects.size(), 4u);

  f.app().enqueue_action(action::RunCommand{morv_core::command::AddProject{plain}},
                         pending::AddingProject{4});
  f.finish_pending();
  EXPECT_EQ(toast_text(f.app()), "Project already added");
  EXPECT_EQ(f.app().queue_chip(), std::nullopt);
}

// Another program (the command-line tool) saves while the window is open:
// a frame notices the new file and the worker takes it in, once.
TEST(MorvAppFrame, AStateFileReplacedByAnotherProgramIsTakenIn) {
  AppFixture f;
  f.frame();
  f.finish_pending();
  {
    auto other = morv_store::Store::open(f.dir() / "data/morv/state.json");
    ASSERT_TRUE(other.has_value());
    auto project = morv_core::Project::make("theirs", f.make_dir("theirs"));
    project.kind = morv_core::ProjectKind::Directory;
    const auto id = other->add_project(project)->id;
    ASSERT_TRUE(other->create_directory_thread(id, project.main_path));
  }

  f.frame();
  ASSERT_EQ(pending_actions(f.app()).size(), 1u);
  EXPECT_TRUE(std::holds_alternative<pending::FollowingStateFile>(
      pending_actions(f.app()).begin()->second));
  // The worker may already have taken the file in (and the next frame
  // applied its completion): either way the next frame queues nothing more.
  const std::uint64_t next_id = next_action_id(f.app());
  f.frame();
  EXPECT_EQ(next_action_id(f.app()), next_id) << "queued once";
  f.finish_pending();

  const auto snapshot = f.runtime().snapshot();
  ASSERT_EQ(snapshot.projects.size(), 1u);
  EXPECT_EQ(snapshot.projects[0].project.name, "theirs");
  EXPECT_EQ(snapshot.projects[0].threads.size(), 1u);
  f.frame();
  EXPECT_TRUE(pending_actions(f.app()).empty()) << "nothing more to take in";
}

TEST(MorvAppQueue, RefusedActionsLeaveNoPendingRecord) {
  AppFixture f;
  f.finish_pending();
  {
    auto held = morv_runtime::testing::hold_store(f.runtime());
    f.app().enqueue_action(action::RunCommand{morv_core::command::SetProxy{"a", "", ""}},
                           pending::SavingSettings{});
    while (action_queue(f.app()).waiting() != 0) std::this_thread::yield();
    for (int i = 0; i < 128; ++i) {
      f.app().enqueue_action(action::RunCommand{morv_core::command::SetProxy{"b", "", ""}},
                             pending::SavingSettings{});
    }
    EXPECT_EQ(pending_actions(f.app()).size(), 129u);
    f.app().enqueue_action(action::RunCommand{morv_core::command::SetProxy{"c", "", ""}},
                           pending::RemovingProject{});
    EXPECT_EQ(toast_text(f.app()), "Action queue is full; try again after current work finishes");
    EXPECT_EQ(pending_actions(f.app()).size(), 129u);
    EXPECT_EQ(f.app().queue_chip(), "Saving settings · +128");
  }
  f.finish_pending();
  EXPECT_EQ(f.runtime().prefs().http_proxy, "b") << "the refused one never ran";

  worker(f.app()).shutdown();
  const std::uint64_t next = next_action_id(f.app());
  f.app().create_directory_thread(ProjectId::random());
  EXPECT_EQ(toast_text(f.app()), "Action queue is unavailable");
  EXPECT_TRUE(pending_actions(f.app()).empty());
  EXPECT_EQ(next_action_id(f.app()), next + 1) << "a refused action uses up its id";
}

TEST(MorvAppGuards, RequestsThatWouldRepeatPendingWorkAreRefused) {
  const ThreadId thread = ThreadId::random();
  const ProjectId project = ProjectId::random();
  const std::filesystem::path wt = "/src/wt";
  struct Case {
    const char* why;
    PendingAction already;
    std::function<void(MorvApp&)> request;
    const char* toast;  // empty: refused silently
  };
  const Case cases[] = {
      {"start while the thread opens", pending::OpeningThread{thread, {}, false},
       [&](MorvApp& a) { a.start_thread_agent(thread, morv_core::AgentKind::Codex{}); },
       "An agent action is already queued for this thread"},
      {"stop while a start is pending", pending::StartingAgent{"Pi", thread},
       [&](MorvApp& a) { a.stop_thread_agent(thread, std::nullopt); },
       "An agent action is already queued for this thread"},
      {"restart while a stop is pending", pending::StoppingAgent{std::nullopt, thread},
       [&](MorvApp& a) { a.stop_thread_agent(thread, morv_core::AgentKind::Pi{}); },
       "An agent action is already queued for this thread"},
      {"a second new thread of the project", pending::CreatingThread{project},
       [&](MorvApp& a) { a.create_directory_thread(project); },
       "A new thread is already queued for this project"},
      {"removing a thread twice", pending::RemovingThread{thread},
       [&](MorvApp& a) { a.remove_directory_thread(thread); },
       "This thread is already queued for removal"},
      {"removing a worktree twice, paths compared by component",
       pending::RemovingWorktree{"/src//wt/", project, {}, false},
       [&](MorvApp& a) { a.remove_worktree_with_confirmation(project, wt, {}); },
       "Worktree removal is already queued"},
      {"a second scan of the worktree", pending::ScanningChanges{"/src/./wt"},
       [&](MorvApp& a) { a.request_worktree_changes(wt); }, ""},
      {"a second comparison of the file", pending::LoadingDiff{wt, "a/b.txt"},
       [&](MorvApp& a) {
         changes_state(a).files = {changed("a/b.txt")};
         a.request_file_diff(wt, "a/b.txt");
       },
       ""},
  };
  AppFixture f;
  f.finish_pending();
  for (const Case& c : cases) {
    pending_actions(f.app()).clear();
    pending_actions(f.app()).emplace(1000, c.already);
    clear_toast(f.app());
    picker_state(f.app()).target = AgentPickerTarget{thread, {}};
    c.request(f.app());
    EXPECT_EQ(pending_actions(f.app()).size(), 1u) << c.why;
    EXPECT_EQ(toast_text(f.app()), c.toast) << c.why;
    EXPECT_TRUE(picker_state(f.app()).target) << c.why << ": an open picker stays open";
  }
  pending_actions(f.app()).clear();
}

TEST(MorvAppCompletions, EachKindAppliesItsResult) {
  const ThreadId thread = ThreadId::random();
  const ProjectId project = ProjectId::random();
  const std::filesystem::path wt = "/src/wt";
  struct Case {
    const char* why;
    std::function<void(MorvApp&)> before;
    PendingAction record;
    ActionCompletion completion;
    const char* toast;
    std::function<void(MorvApp&)> check;
  };
  auto none = [](MorvApp&) {};
  auto health_queued = [](MorvApp& a) {
    ASSERT_EQ(pending_actions(a).size(), 1u);
    EXPECT_TRUE(std::holds_alternative<pending::ConfirmingUpdateHealth>(
        pending_actions(a).begin()->second));
  };
  auto changes_open = [&](MorvApp& a) {
    changes_state(a).shown = true;
    changes_state(a).worktree = wt;
  };
  morv_git::FileDiff diff;
  diff.file = changed("b");
  const Case cases[] = {
      {"a failed refresh is told and still confirms the launch", none,
       pending::RefreshingProjects{}, err("git not found on PATH"),
       "Project refresh failed: git not found on PATH", health_queued},
      {"a successful refresh queues the health confirmation", none, pending::RefreshingProjects{},
       ok(output::Done{}), "", health_queued},
      {"health confirmed", none, pending::ConfirmingUpdateHealth{}, ok(output::Done{}), "", none},
      {"branches for the open New worktree form keep the typed base",
       [&](MorvApp& a) {
         modal_state(a).new_worktree.branch.base = "feature/x";
         modal_state(a).shown = ModalKind::of(ModalForm::NewWorktree, project);
       },
       pending::LoadingBranches{project}, ok(output::Branches{{"main", "origin/main"}}), "",
       [](MorvApp& a) {
         EXPECT_EQ(modal_state(a).new_worktree.branch_options,
                   (std::vector<std::string>{"feature/x", "main", "origin/main"}));
       }},
      {"branches after the form moved to another project are dropped",
       [&](MorvApp& a) {
         modal_state(a).new_worktree.branch_options = {"kept"};
         modal_state(a).shown = ModalKind::of(ModalForm::NewWorktree, ProjectId::random());
       },
       pending::LoadingBranches{project}, ok(output::Branches{{"main"}}), "",
       [](MorvApp& a) {
         EXPECT_EQ(modal_state(a).new_worktree.branch_options, std::vector<std::string>{"kept"});
       }},
      {"branch failure", none, pending::LoadingBranches{project}, err("e"),
       "Load branches failed: e", none},
      {"a scan keeps the selected file and asks for its comparison",
       [&](MorvApp& a) {
         changes_open(a);
         changes_state(a).selected = "b";
       },
       pending::ScanningChanges{wt}, ok(output::Changes{{changed("a"), changed("b")}}), "",
       [&](MorvApp& a) {
         EXPECT_EQ(changes_state(a).selected, std::filesystem::path("b"));
         EXPECT_TRUE(a.file_diff_pending_for_path(wt, "b"));
       }},
      {"a scan without the selected file selects the first",
       [&](MorvApp& a) {
         changes_open(a);
         changes_state(a).selected = "gone";
       },
       pending::ScanningChanges{wt}, ok(output::Changes{{changed("a")}}), "",
       [&](MorvApp& a) { EXPECT_EQ(changes_state(a).selected, std::filesystem::path("a")); }},
      {"an empty scan clears the selection and asks for nothing",
       [&](MorvApp& a) {
         changes_open(a);
         changes_state(a).selected = "a";
       },
       pending::ScanningChanges{wt}, ok(output::Changes{}), "",
       [&](MorvApp& a) {
         EXPECT_EQ(changes_state(a).selected, std::nullopt);
         EXPECT_TRUE(pending_actions(a).empty());
       }},
      {"a scan of a worktree no longer shown is dropped with its error",
       [&](MorvApp& a) {
         changes_open(a);
         changes_state(a).worktree = "/src/other";
       },
       pending::ScanningChanges{wt}, err("e"), "Load changes failed: e",
       [](MorvApp& a) { EXPECT_EQ(changes_state(a).error, ""); }},
      {"a scan failure of the shown worktree is kept", changes_open, pending::ScanningChanges{wt},
       err("e"), "Load changes failed: e",
       [](MorvApp& a) { EXPECT_EQ(changes_state(a).error, "e"); }},
      {"the comparison of the selected file is shown",
       [&](MorvApp& a) {
         changes_open(a);
         changes_state(a).selected = "b";
       },
       pending::LoadingDiff{wt, "b"}, ok(output::FileDiff{diff}), "",
       [&](MorvApp& a) { EXPECT_EQ(changes_state(a).file_diff, diff); }},
      {"a comparison of another file is dropped",
       [&](MorvApp& a) {
         changes_open(a);
         changes_state(a).selected = "c";
       },
       pending::LoadingDiff{wt, "b"}, ok(output::FileDiff{diff}), "",
       [](MorvApp& a) { EXPECT_EQ(changes_state(a).file_diff, std::nullopt); }},
      {"a wrong output kind is dropped", changes_open, pending::LoadingDiff{wt, "b"},
       ok(output::Done{}), "",
       [](MorvApp& a) { EXPECT_EQ(changes_state(a).file_diff, std::nullopt); }},
      {"open with the picker flag opens the picker", none,
       pending::OpeningThread{thread, {5, 6}, true}, ok(output::Done{}), "",
       [&](MorvApp& a) {
         ASSERT_TRUE(picker_state(a).target);
         EXPECT_EQ(picker_state(a).target->thread, thread);
         EXPECT_TRUE(picker_state(a).just_opened);
       }},
      {"open without a remembered agent shows the Agent tab",
       [](MorvApp& a) { changes_state(a).shown = true; }, pending::OpeningThread{thread, {}, false},
       ok(output::Done{}), "",
       [](MorvApp& a) {
         EXPECT_FALSE(changes_state(a).shown);
         EXPECT_TRUE(pending_actions(a).empty());
       }},
      {"open failure", none, pending::OpeningThread{thread, {}, false}, err("e"), "Open failed: e",
       none},
      {"start success focuses the terminal", none, pending::StartingAgent{"Claude Code", thread},
       ok(output::Done{}), "Claude Code ready",
       [](MorvApp& a) { EXPECT_EQ(terminal_state(a).focus_frames, 12); }},
      {"start failure names the agent", none, pending::StartingAgent{"Codex", thread}, err("e"),
       "Start Codex failed: e", none},
      {"stop", none, pending::StoppingAgent{std::nullopt, thread}, ok(output::Done{}),
       "Coding agent stopped", none},
      {"restart", none, pending::StoppingAgent{morv_core::AgentKind::Pi{}, thread},
       ok(output::Done{}), "Coding agent resumed",
       [](MorvApp& a) { EXPECT_EQ(terminal_state(a).focus_frames, 12); }},
      {"restart failure", none, pending::StoppingAgent{morv_core::AgentKind::Pi{}, thread},
       err("e"), "Stop agent failed: e", none},
      {"worktree removed", none, pending::RemovingWorktree{wt, project, {}, false},
       ok(output::Done{}), "Worktree removed", none},
      {"worktree force removed", none, pending::RemovingWorktree{wt, project, {}, true},
       ok(output::Done{}), "Worktree force removed", none},
      {"a refused removal opens the centred forced-removal modal without a toast", none,
       pending::RemovingWorktree{wt, project, {700, 500}, false}, err("git failed (128): dirty"),
       "",
       [&](MorvApp& a) {
         EXPECT_EQ(modal_state(a).shown, ModalKind::of(ModalForm::ForceRemoveWorktree, project));
         EXPECT_TRUE(modal_state(a).centered);
         EXPECT_EQ(modal_state(a).anchor.x, 700);
         EXPECT_EQ(modal_state(a).force_remove.detail, "git failed (128): dirty");
         EXPECT_EQ(modal_state(a).force_remove.path, wt.string());
       }},
      {"a refused forced removal says the details changed", none,
       pending::RemovingWorktree{wt, project, {700, 500}, true}, err("still"),
       "Force removal failed · details updated",
       [](MorvApp& a) { EXPECT_EQ(modal_state(a).force_remove.detail, "still"); }},
      {"worktree created", [](MorvApp& a) { changes_state(a).shown = true; },
       pending::CreatingWorktree{}, ok(output::Done{}), "Worktree created · choose a coding agent",
       [](MorvApp& a) { EXPECT_FALSE(changes_state(a).shown); }},
      {"create failure", none, pending::CreatingWorktree{}, err("e"), "Create failed: e", none},
      {"thread created", none, pending::CreatingThread{project}, ok(output::Done{}),
       "Thread created · choose a coding agent", none},
      {"create thread failure", none, pending::CreatingThread{project}, err("e"),
       "Create thread failed: e", none},
      {"thread removed", none, pending::RemovingThread{thread}, ok(output::Done{}),
       "Thread removed", none},
      {"remove thread failure", none, pending::RemovingThread{thread}, err("e"),
       "Remove thread failed: e", none},
      {"default base saved", none, pending::SavingDefaultBase{}, ok(output::Done{}),
       "Default base saved", none},
      {"default base failure", none, pending::SavingDefaultBase{}, err("e"), "Save failed: e",
       none},
      {"project removed", none, pending::RemovingProject{}, ok(output::Done{}), "Project removed",
       none},
      {"remove project failure", none, pending::RemovingProject{}, err("e"), "Remove failed: e",
       none},
      {"settings saved", none, pending::SavingSettings{}, ok(output::Done{}),
       "Proxy settings saved · restart active agents to apply", none},
      {"settings failure", none, pending::SavingSettings{}, err("e"), "Save failed: e", none},
      {"revealed", none, pending::RevealingPath{}, ok(output::Done{}), "Revealed in Finder", none},
      {"reveal failure", none, pending::RevealingPath{}, err("e"), "Reveal failed: e", none},
      {"health check failure", none, pending::ConfirmingUpdateHealth{}, err("e"),
       "Update health check failed: e", none},
      {"add failure", none, pending::AddingProject{0}, err("project path is not a directory: /x"),
       "Add failed: project path is not a directory: /x", none},
  };
  AppFixture f;
  for (const Case& c : cases) {
    f.finish_pending();
    MorvApp& a = f.app();
    clear_toast(a);
    modal_state(a).shown = ModalKind::closed();
    modal_state(a).centered = false;
    modal_state(a).new_worktree.branch.base.clear();
    modal_state(a).new_worktree.branch_options.clear();
    changes_state(a).shown = false;
    changes_state(a).worktree.reset();
    changes_state(a).selected.reset();
    changes_state(a).file_diff.reset();
    changes_state(a).error.clear();
    picker_state(a).close();
    picker_state(a).just_opened = false;
    terminal_state(a).focus_frames = 0;
    c.before(a);
    ActionCompletion completion = c.completion;
    apply_completion(f.app(), c.record, completion);
    EXPECT_EQ(toast_text(f.app()), c.toast) << c.why;
    c.check(f.app());
  }
  f.finish_pending();
}

TEST(MorvAppCompletions, SeveralInOneFrameApplyInArrivalOrder) {
  AppFixture f;
  f.finish_pending();
  f.app().enqueue_action(action::RunCommand{morv_core::command::SetProxy{"a", "", ""}},
                         pending::SavingSettings{});
  f.app().enqueue_action(action::RunCommand{morv_core::command::RemoveThread{ThreadId::random()}},
                         pending::RemovingThread{});
  ASSERT_TRUE(morv_testing::eventually([&] { return completions(f.app()).ready() == 2; }));
  f.frame();
  EXPECT_TRUE(pending_actions(f.app()).empty());
  EXPECT_TRUE(toast_text(f.app()).starts_with("Remove thread failed: ")) << toast_text(f.app());
}

// An agent that cannot start ends at once: its start is reported as the
// failure it is, with the status and its last words, whichever of the
// start's completion and the end of its session comes first; one that runs
// is ready.
TEST(MorvAppAgents, AnAgentThatEndsAtOnceWithAFailureIsToastedAsFailed) {
  AppFixture f({.stored_projects = 1});
  f.finish_pending();
  const morv_testing::ScopedEnv shell("SHELL", "/bin/sh");
  const morv_core::ThreadId thread = f.runtime().snapshot().projects.at(0).threads.at(0).id;
  struct Case {
    const char* script;
    const char* toast;  // after the agent's name
  };
  const Case cases[] = {
      {"printf 'agent: no API key found\\n\\n'; exit 3",
       " exited with status 3: agent: no API key found"},
      {"exit 127", " exited with status 127"},
      {"exec sleep 30", " ready"},
  };
  for (const Case& c : cases) {
    const std::filesystem::path agent = f.dir() / "agent.sh";
    morv_testing::write_executable(agent, std::string("#!/bin/sh\n") + c.script + "\n");
    const morv_core::AgentKind kind = morv_core::AgentKind::Custom{agent.string(), {}};
    const std::string want = kind.label() + c.toast;
    f.app().start_thread_agent(thread, kind);
    EXPECT_TRUE(morv_testing::eventually([&] {
      f.frame();
      return pending_actions(f.app()).empty() && toast_text(f.app()) == want;
    })) << want
        << ", not " << toast_text(f.app());
    f.frame();
    EXPECT_EQ(toast_text(f.app()), want) << "no later toast hides it";
  }
}

// Keys typed while something covers the window are its own, not the agent's
// (Escape would interrupt the agent's turn); once it closes, the pane that
// had the keyboard has it again.
TEST(MorvAppAgents, ThePaneSendsNothingWhileAModalOrThePickerIsOpen) {
  AppFixture f({.stored_projects = 1});
  f.finish_pending();
  const morv_testing::ScopedEnv shell("SHELL", "/bin/sh");
  const morv_core::ThreadId thread = f.runtime().snapshot().projects.at(0).threads.at(0).id;
  const std::filesystem::path agent = f.dir() / "agent.sh", bytes = f.dir() / "agent.bytes";
  morv_testing::write_executable(agent,
                                 "#!/bin/sh\nstty raw -echo\nexec cat >'" + bytes.string() + "'\n");
  f.app().start_thread_agent(thread, morv_core::AgentKind::Custom{agent.string(), {}});
  const ImVec2 away(600, 300);
  ASSERT_TRUE(morv_testing::eventually([&] {
    f.frame({.mouse = away});
    return pending_actions(f.app()).empty() && std::filesystem::exists(bytes);
  }));
  auto typed = [&](std::string text) {
    f.frame({.events = {ui::TextEvent{std::move(text)}}, .mouse = away});
  };
  typed("a");
  const std::pair<const char*, std::function<void()>> covers[] = {
      {"Settings",
       [&] { f.frame({.events = {key_press(ui::key::Comma, ui::kCtrl)}, .mouse = away}); }},
      {"the agent picker",
       [&] {
         picker_state(f.app()).target = AgentPickerTarget{thread, away};
       }},
  };
  for (const auto& [what, open] : covers) {
    open();
    f.frame({.mouse = away});
    typed("xyz");
    f.frame({.events = {key_press(ui::key::Escape)}, .mouse = away});  // closes it
    f.frame({.mouse = away});
    EXPECT_FALSE(modal_state(f.app()).shown.is_open() || picker_state(f.app()).target) << what;
    typed("b");
  }
  auto received = [&] {
    std::ifstream in(bytes, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_TRUE(morv_testing::eventually([&] { return received().size() >= 3; }));
  EXPECT_EQ(received(), "abb");
}

// The log says which action finished and how, and which comparison the
// Changes view took, but never a command's payload (proxy addresses may
// carry a password).
TEST(MorvAppCompletions, TheLogNamesEachFinishedActionAndTheShownDiffOnly) {
  AppFixture f;
  f.finish_pending();
  const morv_core::log::LogCapture log;
  f.app().enqueue_action(
      action::RunCommand{morv_core::command::SetProxy{"http://u:secret@h:1", "", ""}},
      pending::SavingSettings{});
  f.app().enqueue_action(action::RunCommand{morv_core::command::RemoveThread{ThreadId::random()}},
                         pending::RemovingThread{});
  f.finish_pending();
  changes_state(f.app()).shown = true;
  changes_state(f.app()).worktree = "/src/wt";
  changes_state(f.app()).selected = "img.bin";
  morv_git::FileDiff diff;
  diff.file = changed("img.bin");
  diff.binary = true;
  ActionCompletion shown = ok(output::FileDiff{diff});
  apply_completion(f.app(), pending::LoadingDiff{"/src/wt", "img.bin"}, shown);

  std::vector<std::string> lines;
  for (const auto& record : log.records()) {
    if (!record.target.starts_with("morv_native")) continue;
    std::string line = record.message;
    for (const auto& [name, value] : record.fields) {
      if (name != "id") line += " " + name + "=" + value;
    }
    lines.push_back(line);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "action finished action=Saving settings ok=true",
                       "action finished action=Removing thread ok=false",
                       "file diff shown file=img.bin rows=0 binary=true",
                   }));
}

TEST(MorvAppUpdates, EachStatusToastsAndTheLaterOneStays) {
  using S = morv_update::UpdateStatus;
  struct Case {
    S status;
    std::optional<std::string> toast;
  };
  const Case cases[] = {
      {S::UpdateAvailable{"0.3.0"}, "Morv 0.3.0 is available"},
      {S::Staged{"0.3.0", "/u/v.dmg"}, "Morv 0.3.0 verified and ready to install"},
      {S::RollbackScheduled{"0.3.0"}, "Morv 0.3.0 was rolled back · applies next launch"},
      {S::Quarantined{"0.3.0"}, "Morv 0.3.0 is quarantined after rollback"},
      {S::ReadyForNextLaunch{"0.3.0"}, "Updated to 0.3.0 · applies next launch"},
      {S::Failed{morv_update::UpdateStage::Download, true, "network down"},
       "Update failed: network down"},
      {S::Checking{}, std::nullopt},
      {S::Verifying{"0.3.0"}, std::nullopt},
      {S::Idle{}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(update_status_toast(c.status), c.toast);

  AppFixture f;
  f.finish_pending();
  f.update_tx().send(S::UpdateAvailable{"0.3.0"});
  f.update_tx().send(S::Downloading{"0.3.0", 10, 100});
  f.update_tx().send(S::Staged{"0.3.0", "/u/v.dmg"});
  f.frame();
  EXPECT_EQ(toast_text(f.app()), "Morv 0.3.0 verified and ready to install");
  EXPECT_EQ(update_status(f.app()), (S::Staged{"0.3.0", "/u/v.dmg"}));
  EXPECT_EQ(f.app().update_chip(), update_status(f.app()).compact_label());
}

// The start-up refresh, run for real, confirms this version's ready
// install on the worker: once, and with the failure's text when the
// confirmation cannot be written.
TEST(MorvAppUpdates, TheStartUpRefreshConfirmsTheRunningVersionOnce) {
  namespace fs = std::filesystem;
  struct Case {
    const char* why;
    bool health_blocked;  // a file where the health directory goes
    const char* toast;
  };
  const Case cases[] = {
      {"confirmed", false, ""},
      {"cannot write the marker", true, "Update health check failed: io: Not a directory"},
  };
  for (const Case& c : cases) {
    AppFixture f;
    // The refresh's completion is applied by the first frame, so the
    // updater's files are in place before the confirmation is queued.
    const fs::path updates = morv_update::default_updates_dir().value();
    morv_update::InstallManifest ready;
    ready.transaction_id = "0123456789abcdef0123456789abcdef";
    ready.version = std::string(kAppVersion);
    ready.architecture = "macos-aarch64";
    ready.channel = "stable";
    ready.source_bundle = updates / "prepared" / ready.transaction_id / "Morv.app";
    ready.destination_bundle = f.dir() / "apps/Morv.app";
    ready.staging_bundle = f.dir() / ("apps/.Morv.app.update-" + ready.transaction_id);
    ready.backup_bundle = f.dir() / ("apps/.Morv.app.backup-" + ready.transaction_id);
    ready.phase = morv_update::InstallPhase::Ready;
    ASSERT_TRUE(morv_update::persist_install_manifest(
        morv_update::transactions_dir(updates) /
            morv_update::install_manifest_file_name(ready.transaction_id),
        ready));
    if (c.health_blocked) std::ofstream(updates / "health") << "x";

    f.finish_pending();
    f.frame();
    f.finish_pending();
    EXPECT_EQ(toast_text(f.app()), c.toast) << c.why;
    EXPECT_EQ(fs::is_regular_file(updates / "health/0.2.0.json"), !c.health_blocked) << c.why;
    EXPECT_EQ(next_action_id(f.app()), 3u) << c.why << ": the refresh and one confirmation";
  }
}

}  // namespace
}  // namespace morv_native::testing
