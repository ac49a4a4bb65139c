#include "app_fixture.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "app/morv_app_testing.hpp"
#include "morv_runtime/runtime_testing.hpp"
#include "morv_store/store.hpp"

namespace morv_native::testing {

AppFixture::AppFixture(AppOptions options) {
  env_.set("XDG_DATA_HOME", (temp_.path() / "data").string());
  env_.set("HOME", (temp_.path() / "home").string());
  auto store = morv_store::Store::open(temp_.path() / "data/morv/state.json");
  if (!store) throw std::runtime_error(store.error().message());
  runtime_ = std::make_shared<morv_runtime::Runtime>(std::move(*store));
  for (std::size_t i = 0; i < options.stored_projects; ++i) {
    auto added =
        runtime_->handle(morv_core::command::AddProject{make_dir("stored-" + std::to_string(i))});
    if (!added) throw std::runtime_error(added.error().message());
  }
  auto worker = WorkerThread::create(*morv_core::real_thread_starter());
  if (!worker) throw std::runtime_error(worker.error());
  auto [tx, rx] = morv_update::make_status_channel();
  update_tx_.emplace(std::move(tx));
  AppStartup startup{runtime_,          std::move(*worker),
                     std::move(rx),     morv_update::UpdateStatus::Idle{},
                     builtin_palette(), options.project_dir,
                     DesktopDeps{},     std::move(options.after_first_picture)};
  fonts = ui::Fonts::load(*ImGui::GetIO().Fonts, 1.0f, ui::ToolkitDeps{});
  ui::CreationContext creation{repaint, fonts, 1.0f};
  app_ = std::make_unique<MorvApp>(creation, std::move(startup));
  ui_.build_fonts();
}

AppFixture::~AppFixture() { app_.reset(); }

void AppFixture::frame(const FrameScript& script) {
  const ui::FrameInput input = begin_frame(script);
  ui::Context ctx(input, fonts, repaint, &window);
  app_->update(ctx);
  ImGui::Render();
  next_change = ctx.next_change();
  cadence = ctx.cadence();
}

morv_core::SessionId AppFixture::start_recorded_session(const std::string& program,
                                                        const std::vector<std::string>& args) {
  EXPECT_TRUE(runtime_->handle(morv_core::command::AddProject{make_dir("work")}));
  const auto snapshot = runtime_->snapshot();
  const auto& project = snapshot.projects.at(0);
  const morv_core::SessionId session = morv_core::SessionId::random();
  EXPECT_TRUE(runtime_->pty()->spawn(session, program, args, project.project.main_path.string(), {},
                                     80, 24));
  morv_runtime::testing::record_session(
      *runtime_,
      morv_core::TermSession::make(project.project.main_path, morv_core::AgentKind::Pi{}, session,
                                   morv_core::AgentInstanceId::random(), project.threads.at(0).id,
                                   project.project.id, morv_core::Timestamp{}));
  return session;
}

std::filesystem::path AppFixture::make_dir(const std::string& name) {
  const std::filesystem::path p = temp_.path() / name;
  std::filesystem::create_directories(p);
  return p;
}

void AppFixture::finish_pending() {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    drain_completions(*app_);
    if (pending_actions(*app_).empty()) return;
    if (std::chrono::steady_clock::now() > until) {
      ADD_FAILURE() << "actions still pending";
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace morv_native::testing
