// The GLFW and OpenGL 3 shell: opens the window and its drawing context,
// starts ImGui with its backends, and runs the loop: wait for a frame
// (loop_timing), decide whether it is built (frame_gate), take the
// recorded input (input_recording), let the application build the frame,
// present it (presenter_gl). Keys the application sends ahead of a frame
// may have their answer shown before it: the application's layers painted
// again over the last frame (draw_layers).
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "ui/draw_layers.hpp"
#include "ui/event_waiter.hpp"
#include "ui/font_loading.hpp"
#include "ui/frame_gate.hpp"
#include "ui/gl_context.hpp"
#include "ui/input_recording.hpp"
#include "ui/loop_timing.hpp"
#include "ui/platform_frame_glfw.hpp"
#include "ui/presenter_gl.hpp"
#include "ui/shell.hpp"
#include "ui/toolkit_motion.hpp"
#include "ui/window_control_linux.hpp"

namespace morv_native::ui {
namespace {

float content_scale_of(GLFWwindow* window) {
  float x = 1.0f, y = 1.0f;
  glfwGetWindowContentScale(window, &x, &y);
  const float s = std::max(x, y);
  return s > 0.0f ? s : 1.0f;
}

int pixels(float points, float scale) { return static_cast<int>(std::lround(points * scale)); }

std::string glfw_error_or(std::string_view fallback) {
  const char* description = nullptr;
  glfwGetError(&description);
  return description != nullptr ? description : std::string(fallback);
}

// The content scale of the primary monitor, as the window's is known only
// once it exists.
float monitor_scale() {
  float scale = 1.0f;
  if (GLFWmonitor* monitor = glfwGetPrimaryMonitor()) {
    float sx = 1.0f, sy = 1.0f;
    glfwGetMonitorContentScale(monitor, &sx, &sy);
    scale = std::max(1.0f, std::max(sx, sy));
  }
  return scale;
}

// The window, not yet mapped, with its GL context current; `scale` goes
// from the monitor's to the window's own.
std::expected<GlWindow, std::string> open_window(const WindowOptions& options, float& scale) {
  glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  auto opened = open_gl_window(pixels(options.width, scale), pixels(options.height, scale),
                               options.title.c_str());
  if (!opened) return opened;
  scale = content_scale_of(opened->window);
  glfwSetWindowSizeLimits(opened->window, pixels(options.min_width, scale),
                          pixels(options.min_height, scale), GLFW_DONT_CARE, GLFW_DONT_CARE);
  return opened;
}

// ImGui's context, sharing the built font atlas, and its GLFW and OpenGL
// backends, with our callbacks in front of the backend's. The OpenGL
// backend only says what the renderer supports and, where a texture's
// channels cannot be swizzled, makes the font texture: the presenter draws.
void start_toolkit(GLFWwindow* window, InputRecorder& recorder, ImFontAtlas& atlas) {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext(&atlas);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;

  ImGui_ImplGlfw_InitForOpenGL(window, false);
  record_input(window, recorder);
  ImGui_ImplOpenGL3_Init("#version 130");
}

void stop_toolkit(GlWindow& opened) {
  ImGui_ImplOpenGL3_Shutdown();
  opened.context.reset();
  ImGui_ImplGlfw_Shutdown();
  ImGui::DestroyContext();
  glfwDestroyWindow(opened.window);
  glfwTerminate();
}

// One frame's input in points, as the application speaks them; the
// window system speaks pixels.
FrameInput begin_frame(InputRecorder& recorder, float scale) {
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(io.DisplaySize.x / scale, io.DisplaySize.y / scale);
  io.DisplayFramebufferScale =
      ImVec2(io.DisplayFramebufferScale.x * scale, io.DisplayFramebufferScale.y * scale);
  if (io.MousePos.x > -FLT_MAX) io.MousePos = ImVec2(io.MousePos.x / scale, io.MousePos.y / scale);
  ImGui::NewFrame();

  FrameInput input;
  input.events = std::move(recorder.events);
  recorder.events.clear();
  input.pointer = recorder.pointer;
  return input;
}

// Sends the window icon, once; the window system keeps its own copy. True
// when it was sent now.
bool send_icon(GLFWwindow* window, IconImage& icon) {
  if (icon.rgba.empty()) return false;
  GLFWimage image{icon.width, icon.height, icon.rgba.data()};
  glfwSetWindowIcon(window, 1, &image);
  icon = {};
  return true;
}

// How long a frame waits for the answer to input sent ahead of it: a
// terminal's echo comes within a fraction of it; a frame later than that
// shows nothing the user waits for.
constexpr std::chrono::milliseconds kAnswerWait{4};

}  // namespace

std::expected<void, std::string> run_native(WindowOptions options, RepaintSignal& repaint,
                                            const ToolkitDeps& deps, const ToolkitStarted& started,
                                            const AppCreator& creator) {
  const LoopClock& clock = deps.loop_clock;
  if (!glfwInit()) return std::unexpected(glfw_error_or("cannot initialise GLFW"));
  started();
  float scale = monitor_scale();
  std::optional<FontLoading> loading(std::in_place, scale, deps);
  auto opened = open_window(options, scale);
  if (!opened) {
    loading.reset();
    glfwTerminate();
    return std::unexpected(opened.error());
  }
  GLFWwindow* window = opened->window;
  LoadedFonts loaded = loading->take(scale);
  loading.reset();
  Fonts& fonts = loaded.fonts;

  InputRecorder recorder(clock, scale, platform_start_of(window));
  start_toolkit(window, recorder, *loaded.atlas);

  EventWaiter events;
  repaint.set_waker([&events] { events.wake(); });
  CreationContext creation{repaint, fonts, scale};
  std::unique_ptr<App> app = creator(creation);
  ImGui::GetIO().FontGlobalScale = 1.0f / scale;
  Presenter presenter(window, *opened->context);
  presenter.start(fonts);

  PointerShapes pointer_shapes(window);
  GlfwWindowControl control(window);
  XErrorGuard x_errors(window);
  map_window(window);
  repaint.request_repaint();

  Settling settling;
  FrameWait wait(window, clock, events);
  FrameCounter counter(clock());
  bool first_shown = false;
  FrameGate gate;
  ComposedDraw composed;
  // After a frame, built or left out (which had nothing to present).
  const auto after_frame = [&](bool built, bool presented) {
    const LoopTime done = clock();
    const bool settled = settling.after_frame(presented, done);
    presenter.after_frame(fonts, repaint, settled);
    if ((settled && send_icon(window, creation.icon)) || built) wait.talked();
    counter.count(built, presented, done);
  };
  while (!glfwWindowShouldClose(window)) {
    x_errors.arm();
    const std::optional<FrameGate::Due> due = wait.next(repaint, recorder);
    if (glfwWindowShouldClose(window)) break;
    if (!due) continue;
    bool answer_shown = false;
    if (due->input && app->send_input_ahead(recorder.events)) {
      wait.await_answer(kAnswerWait, repaint, recorder, [&](std::vector<InputEvent>& typed) {
        return app->send_input_ahead(typed);
      });
      // The answer is shown at once with the rest of the last frame, which
      // is what the window shows; the frame built next finds it there.
      if (repaint.changed() && ImGui::GetDrawData() != nullptr && app->repaint_layers()) {
        answer_shown = presenter.present_again(
            composed.compose(*ImGui::GetDrawData(), app->layers()), fonts, recorder);
      }
    }
    const FrameGate::Verdict verdict = gate.judge(*due, [&] { return app->has_news(); });
    if (verdict == FrameGate::Verdict::Skip) {
      if (const auto cadence = gate.cadence()) repaint.request_repaint_after(*cadence);
      after_frame(false, answer_shown);
      continue;
    }
    recorder.activity = false;
    repaint.clear();

    presenter.before_first_frame();
    const LoopTime began = clock();
    recorder.platform.begin(ImGui::GetIO(), seconds_of(began));
    FrameInput input = begin_frame(recorder, scale);
    Context ctx(input, fonts, repaint, &control);
    app->update(ctx);
    ImGui::Render();
    std::optional<double> changes_at = ctx.next_change();
    if (const std::optional<double> toolkit = toolkit_changes_at()) {
      changes_at = std::min(changes_at.value_or(*toolkit), *toolkit);
    }
    gate.built(verdict, {began, ImGui::GetTime(), changes_at, ctx.cadence()});
    pointer_shapes.show(recorder.platform, ImGui::GetMouseCursor());
    if (recorder.platform.release_pending()) recorder.activity = true;
    const bool presented = presenter.present(composed.compose(*ImGui::GetDrawData(), app->layers()),
                                             fonts, recorder) ||
                           answer_shown;
    if (presented && !first_shown) {
      // What would compete with the first picture starts once it is shown:
      // the deferred glyphs, and the application's own work.
      first_shown = true;
      fonts.start_deferred([&repaint] { repaint.request_repaint(); });
      app->shown();
    }
    after_frame(true, presented);
  }

  app.reset();
  presenter.release();
  pointer_shapes.release();
  repaint.set_waker({});
  x_errors.arm();
  stop_toolkit(*opened);
  return {};
}

}  // namespace morv_native::ui
