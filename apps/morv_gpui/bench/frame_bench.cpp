// Frame cost: the processor time of one whole `MorvApp::update` (five
// projects in the store) over the time ImGui takes to lay out 40 rows of
// 120 characters as plain text, both on this thread, in the same run, in a
// window-less ImGui context with the application's fonts. Prints
// "frame: <ratio>" (the medians' ratio; at most 1.5 meets the target).
#include <imgui.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "morv_app.hpp"
#include "morv_store/store.hpp"

namespace {

double thread_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

template <class F>
double median_seconds(int runs, F&& body) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const double start = thread_seconds();
    body();
    times.push_back(thread_seconds() - start);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main() {
  using namespace morv_native;
  char pattern[] = "/tmp/morv-frame-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const std::filesystem::path dir = pattern;
  auto store = morv_store::Store::open(dir / "state.json");
  if (!store) return 1;
  auto runtime = std::make_shared<morv_runtime::Runtime>(std::move(*store));
  for (int i = 0; i < 5; ++i) {
    std::filesystem::create_directories(dir / ("project-" + std::to_string(i)));
    if (!runtime->add_project(dir / ("project-" + std::to_string(i)))) return 1;
  }

  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(1080, 720);
  ui::RepaintSignal repaint;
  ui::Fonts fonts;
  auto async = AsyncRuntime::create();
  if (!async) return 1;
  auto [tx, rx] = morv_update::make_status_channel();
  ui::CreationContext creation{repaint, fonts, 1.0f};
  MorvApp app(creation, AppStartup{runtime,
                                   std::move(*async),
                                   std::move(rx),
                                   morv_update::UpdateStatus::Idle{},
                                   builtin_palette(),
                                   {}});
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(1)));

  ui::FrameInput input;
  ui::Context ctx(input, fonts, repaint, nullptr);
  auto app_frame = [&] {
    io.DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    app.update(ctx);
    ImGui::Render();
  };
  const std::string row(120, 'x');
  ImFont* mono = fonts.get(ui::Family::Terminal, 12);
  auto text_frame = [&] {
    io.DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("rows", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::PushFont(mono);
    for (int r = 0; r < 40; ++r) ImGui::TextUnformatted(row.c_str());
    ImGui::PopFont();
    ImGui::End();
    ImGui::Render();
  };
  for (int i = 0; i < 20; ++i) {
    app_frame();
    text_frame();
  }
  const int runs = 301;
  const double ours = median_seconds(runs, app_frame);
  const double peer = median_seconds(runs, text_frame);
  std::printf("frame: %.2f\n", ours / peer);
  std::filesystem::remove_all(dir);
  return 0;
}
