#include "app_fixture.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "morv_store/store.hpp"

namespace morv_native::testing {

HeadlessUi::HeadlessUi() : context_(ImGui::CreateContext()) {
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.DisplaySize = ImVec2(1080, 720);
  io.DeltaTime = 1.0f / 60.0f;
}

HeadlessUi::~HeadlessUi() { ImGui::DestroyContext(context_); }

void HeadlessUi::build_fonts() {
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  ImGui::GetIO().Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(1)));
}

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
  auto worker = WorkerThread::create();
  if (!worker) throw std::runtime_error(worker.error());
  auto [tx, rx] = morv_update::make_status_channel();
  update_tx_.emplace(std::move(tx));
  AppStartup startup{runtime_,          std::move(*worker),
                     std::move(rx),     morv_update::UpdateStatus::Idle{},
                     builtin_palette(), options.project_dir};
  fonts = ui::Fonts::load(*ImGui::GetIO().Fonts, 1.0f, ui::font_file_readable);
  ui::CreationContext creation{repaint, fonts, 1.0f};
  app_ = std::make_unique<MorvApp>(creation, std::move(startup));
  ui_.build_fonts();
}

AppFixture::~AppFixture() { app_.reset(); }

std::filesystem::path AppFixture::make_dir(const std::string& name) {
  const std::filesystem::path p = temp_.path() / name;
  std::filesystem::create_directories(p);
  return p;
}

void AppFixture::frame(const FrameScript& script) {
  ImGuiIO& io = ImGui::GetIO();
  io.DeltaTime = static_cast<float>(script.seconds);
  io.MousePos = script.mouse.value_or(ImVec2(-FLT_MAX, -FLT_MAX));
  io.MouseDown[0] = script.mouse_down;
  ImGui::NewFrame();
  ui::FrameInput input;
  input.events = script.events;
  input.pointer = script.mouse;
  ui::Context ctx(input, fonts, repaint, &window);
  app_->update(ctx);
  ImGui::Render();
  next_change = ctx.next_change();
  cadence = ctx.cadence();
}

void AppFixture::finish_pending() {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    app_->drain_action_results();
    if (app_->pending.empty()) return;
    if (std::chrono::steady_clock::now() > until) {
      ADD_FAILURE() << "actions still pending";
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

const ImDrawList* draw_list_of(const char* window_name) {
  ImGuiWindow* window = ImGui::FindWindowByName(window_name);
  if (window == nullptr || !window->Active) return nullptr;
  const ImDrawData* data = ImGui::GetDrawData();
  for (int i = 0; data != nullptr && i < data->CmdListsCount; ++i) {
    if (data->CmdLists[i] == window->DrawList) return window->DrawList;
  }
  return nullptr;
}

std::optional<ImRect> bounds_of_colour(const ImDrawList* list, ImU32 colour) {
  if (list == nullptr) return std::nullopt;
  std::optional<ImRect> box;
  for (const ImDrawVert& v : list->VtxBuffer) {
    if (v.col != colour) continue;
    if (!box) {
      box = ImRect(v.pos, v.pos);
    } else {
      box->Add(v.pos);
    }
  }
  return box;
}

ui::InputEvent press(ImVec2 at, bool double_click) {
  return ui::PointerEvent{ui::PointerButton::Primary, true, at, 0, double_click};
}
ui::InputEvent release(ImVec2 at, bool double_click) {
  return ui::PointerEvent{ui::PointerButton::Primary, false, at, 0, double_click};
}
ui::InputEvent key_press(int key, std::uint8_t mods) { return ui::KeyEvent{key, mods, false}; }

}  // namespace morv_native::testing
