// A `MorvApp` on a real `Runtime` over a temporary store, inside an ImGui
// context with no renderer (fonts built, display 1080 x 720 points), so
// that tests run its logic and whole frames without a window. Frames are
// driven by scripted input: the event list the views read plus the pointer
// state ImGui's widgets read.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/action_queue.hpp"
#include "app/app_startup.hpp"
#include "app/morv_app.hpp"
#include "morv_runtime/runtime.hpp"
#include "morv_testing/scoped_env.hpp"
#include "morv_testing/temp_dir.hpp"

namespace morv_native::testing {

// Records the window commands instead of sending them.
class FakeWindow final : public ui::WindowControl {
 public:
  std::optional<bool> maximised() const override { return maximised_; }
  void set_maximised(bool m) override {
    maximised_ = m;
    commands.push_back(m ? "maximise" : "restore");
  }
  void start_drag() override { commands.push_back("drag"); }

  std::optional<bool> maximised_;
  std::vector<std::string> commands;
};

struct FrameScript {
  std::vector<ui::InputEvent> events;
  std::optional<ImVec2> mouse;  // none: outside the window
  bool mouse_down = false;
  double seconds = 1.0 / 60.0;  // input time this frame adds
};

class HeadlessUi {
 public:
  HeadlessUi();
  ~HeadlessUi();
  HeadlessUi(const HeadlessUi&) = delete;
  HeadlessUi& operator=(const HeadlessUi&) = delete;
  // Builds the font atlas (after fonts were added).
  void build_fonts();

 private:
  ImGuiContext* context_;
};

struct AppOptions {
  std::optional<std::filesystem::path> project_dir;
  std::size_t stored_projects = 0;  // directory projects registered before start-up
};

class AppFixture {
 public:
  explicit AppFixture(AppOptions options = {});
  ~AppFixture();

  MorvApp& app() { return *app_; }
  morv_runtime::Runtime& runtime() { return *runtime_; }
  const std::filesystem::path& dir() const { return temp_.path(); }
  morv_update::StatusSender& update_tx() { return *update_tx_; }

  void frame(const FrameScript& script = {});
  // Drains completions until nothing is pending (fails the test after 20 s).
  void finish_pending();
  // A directory that exists, for directory projects.
  std::filesystem::path make_dir(const std::string& name);

  FakeWindow window;
  ui::RepaintSignal repaint;
  ui::Fonts fonts;
  // What the last frame said about its own timing (ui::Context).
  std::optional<double> next_change;
  std::optional<std::chrono::milliseconds> cadence;

 private:
  morv_testing::TempDir temp_;
  morv_testing::ScopedEnv env_;
  HeadlessUi ui_;
  std::shared_ptr<morv_runtime::Runtime> runtime_;
  std::optional<morv_update::StatusSender> update_tx_;
  std::unique_ptr<MorvApp> app_;
};

// Draw-data queries over the last rendered frame.
const ImDrawList* draw_list_of(const char* window_name);
// The bounding box of the vertices with exactly colour `colour` in `list`.
std::optional<ImRect> bounds_of_colour(const ImDrawList* list, ImU32 colour);

// Events.
ui::InputEvent press(ImVec2 at, bool double_click = false);
ui::InputEvent release(ImVec2 at, bool double_click = false);
ui::InputEvent key_press(int key, std::uint8_t mods = 0);

}  // namespace morv_native::testing
