// The GLFW and OpenGL 3 shell. Input is recorded here, per frame, before
// each event is passed on to ImGui's GLFW backend (installed without its
// own callbacks, so the chain is ours). The backend's per-frame step is not
// used: it asks the X server for the window's size, focus and pointer on
// every frame, which the callbacks deliver anyway (ui/platform_frame).
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>

#include "morv_core/log.hpp"
#include "morv_core/utf8.hpp"
#include "ui/font_loading.hpp"
#include "ui/font_texture_gl.hpp"
#include "ui/frame_damage.hpp"
#include "ui/glyph_texture_gl.hpp"
#include "ui/kept_frame_gl.hpp"
#include "ui/platform_frame_glfw.hpp"
#include "ui/shell.hpp"
#include "ui/window_control_linux.hpp"

namespace morv_native::ui {
namespace {

constexpr std::string_view kLog = "morv_native::ui";

std::uint8_t mods_of(int glfw_mods) {
  std::uint8_t mods = 0;
  if (glfw_mods & GLFW_MOD_SHIFT) mods |= kShift;
  if (glfw_mods & GLFW_MOD_CONTROL) mods |= kCtrl;
  if (glfw_mods & GLFW_MOD_ALT) mods |= kAlt;
  if (glfw_mods & GLFW_MOD_SUPER) mods |= kSuper;
  return mods;
}

// Collects one frame's events in arrival order; owned by the loop, reached
// by the static callbacks through the window's user pointer.
struct Recorder {
  float scale = 1.0f;
  std::vector<InputEvent> events;
  std::optional<ImVec2> pointer;
  DoubleClickTracker clicks;
  bool activity = false;  // anything that needs a frame (resize, focus, motion)
  bool exposed = false;   // the window's pixels were lost: draw the next frame whole
  PlatformFrame platform{PlatformFrame::Start{}};

  ImVec2 point(double x, double y) const {
    return ImVec2(static_cast<float>(x) / scale, static_cast<float>(y) / scale);
  }
};

Recorder* recorder_of(GLFWwindow* window) {
  return static_cast<Recorder*>(glfwGetWindowUserPointer(window));
}

bool is_paste(int key, std::uint8_t mods) {
  return (key == GLFW_KEY_V && (mods == (kCtrl | kShift) || mods == kSuper)) ||
         (key == GLFW_KEY_INSERT && mods == kShift);
}

void on_key(GLFWwindow* window, int key, int scancode, int action, int glfw_mods) {
  ImGui_ImplGlfw_KeyCallback(window, key, scancode, action, glfw_mods);
  Recorder* r = recorder_of(window);
  r->activity = true;
  if (action == GLFW_RELEASE) return;
  const std::uint8_t mods = mods_of(glfw_mods);
  if (is_paste(key, mods)) {
    const char* text = glfwGetClipboardString(window);
    r->events.emplace_back(PasteEvent{text != nullptr ? text : ""});
    return;
  }
  r->events.emplace_back(KeyEvent{key, mods, action == GLFW_REPEAT});
}

// GLFW hands every typed character with its modifiers here first, and
// then, only when the platform takes it for typing, to `on_char` at once.
// X11 does not for Alt (Alt+b makes no text), so such a character is kept
// as Alt text; on a platform whose Alt types characters, `on_char` makes it
// plain again.
void on_char_mods(GLFWwindow* window, unsigned int codepoint, int glfw_mods) {
  const std::uint8_t mods = mods_of(glfw_mods);
  if ((mods & kAlt) == 0 || (mods & (kCtrl | kSuper)) != 0) return;
  Recorder* r = recorder_of(window);
  r->activity = true;
  std::string text;
  morv_core::append_utf8(text, codepoint);
  r->events.emplace_back(TextEvent{std::move(text), true});
}

void on_char(GLFWwindow* window, unsigned int codepoint) {
  ImGui_ImplGlfw_CharCallback(window, codepoint);
  Recorder* r = recorder_of(window);
  r->activity = true;
  std::string text;
  morv_core::append_utf8(text, codepoint);
  auto* last = r->events.empty() ? nullptr : std::get_if<TextEvent>(&r->events.back());
  if (last != nullptr && last->alt && last->text == text) {
    last->alt = false;
    return;
  }
  r->events.emplace_back(TextEvent{std::move(text)});
}

void on_mouse_button(GLFWwindow* window, int button, int action, int glfw_mods) {
  ImGui_ImplGlfw_MouseButtonCallback(window, button, action, glfw_mods);
  Recorder* r = recorder_of(window);
  r->activity = true;
  r->platform.on_button(button, action == GLFW_PRESS);
  if (button > GLFW_MOUSE_BUTTON_MIDDLE) return;
  double x = 0, y = 0;
  glfwGetCursorPos(window, &x, &y);
  const PointerButton which = button == GLFW_MOUSE_BUTTON_LEFT    ? PointerButton::Primary
                              : button == GLFW_MOUSE_BUTTON_RIGHT ? PointerButton::Secondary
                                                                  : PointerButton::Middle;
  const bool pressed = action == GLFW_PRESS;
  const ImVec2 pos = r->point(x, y);
  r->pointer = pos;
  const bool double_click = r->clicks.on_pointer(which, pressed, pos, glfwGetTime());
  r->events.emplace_back(PointerEvent{which, pressed, pos, mods_of(glfw_mods), double_click});
}

void on_scroll(GLFWwindow* window, double dx, double dy) {
  ImGui_ImplGlfw_ScrollCallback(window, dx, dy);
  Recorder* r = recorder_of(window);
  r->activity = true;
  double x = 0, y = 0;
  glfwGetCursorPos(window, &x, &y);
  r->events.emplace_back(
      ScrollEvent{ImVec2(static_cast<float>(dx), static_cast<float>(dy)), r->point(x, y)});
}

void on_cursor(GLFWwindow* window, double x, double y) {
  Recorder* r = recorder_of(window);
  r->activity = true;
  r->pointer = r->point(x, y);
  r->platform.on_cursor(x, y);
}

void on_enter(GLFWwindow* window, int entered) {
  ImGui_ImplGlfw_CursorEnterCallback(window, entered);
  Recorder* r = recorder_of(window);
  r->activity = true;
  r->platform.on_enter(entered != 0);
}

void on_focus(GLFWwindow* window, int focused) {
  ImGui_ImplGlfw_WindowFocusCallback(window, focused);
  Recorder* r = recorder_of(window);
  r->activity = true;
  r->platform.on_focus(focused != 0);
}

void on_window_size(GLFWwindow* window, int width, int height) {
  Recorder* r = recorder_of(window);
  r->activity = true;
  r->platform.on_window_size(width, height);
}
void on_framebuffer_size(GLFWwindow* window, int width, int height) {
  Recorder* r = recorder_of(window);
  r->activity = true;
  r->platform.on_framebuffer_size(width, height);
}
void on_refresh(GLFWwindow* window) {
  Recorder* r = recorder_of(window);
  r->activity = true;
  r->exposed = true;
}

float content_scale_of(GLFWwindow* window) {
  float x = 1.0f, y = 1.0f;
  glfwGetWindowContentScale(window, &x, &y);
  const float s = std::max(x, y);
  return s > 0.0f ? s : 1.0f;
}

// What the heap gave back goes to the system rather than stay in it.
void trim_heap() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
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
std::expected<GLFWwindow*, std::string> open_window(const WindowOptions& options, float& scale) {
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
  glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  // ImGui draws flat triangles in order: no depth or stencil buffer, whose
  // pixels a software renderer would keep in the process.
  glfwWindowHint(GLFW_DEPTH_BITS, 0);
  glfwWindowHint(GLFW_STENCIL_BITS, 0);

  GLFWwindow* window = glfwCreateWindow(pixels(options.width, scale), pixels(options.height, scale),
                                        options.title.c_str(), nullptr, nullptr);
  if (window == nullptr) return std::unexpected(glfw_error_or("cannot create the window"));
  scale = content_scale_of(window);
  glfwSetWindowSizeLimits(window, pixels(options.min_width, scale),
                          pixels(options.min_height, scale), GLFW_DONT_CARE, GLFW_DONT_CARE);
  glfwMakeContextCurrent(window);
  glfwSwapInterval(1);
  return window;
}

// ImGui's context, sharing the built font atlas, and its GLFW and OpenGL
// backends, with our callbacks in front of the backend's.
void start_toolkit(GLFWwindow* window, Recorder& recorder, ImFontAtlas& atlas) {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext(&atlas);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;

  glfwSetWindowUserPointer(window, &recorder);
  ImGui_ImplGlfw_InitForOpenGL(window, false);
  glfwSetKeyCallback(window, on_key);
  glfwSetCharCallback(window, on_char);
  glfwSetCharModsCallback(window, on_char_mods);
  glfwSetMouseButtonCallback(window, on_mouse_button);
  glfwSetScrollCallback(window, on_scroll);
  glfwSetCursorPosCallback(window, on_cursor);
  glfwSetCursorEnterCallback(window, on_enter);
  glfwSetWindowFocusCallback(window, on_focus);
  glfwSetWindowSizeCallback(window, on_window_size);
  glfwSetFramebufferSizeCallback(window, on_framebuffer_size);
  glfwSetWindowRefreshCallback(window, on_refresh);
  ImGui_ImplOpenGL3_Init("#version 130");
}

void stop_toolkit(GLFWwindow* window) {
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplGlfw_Shutdown();
  ImGui::DestroyContext();
  glfwDestroyWindow(window);
  glfwTerminate();
}

// Idle frames ask the X server nothing, so a window destroyed from outside
// would go unnoticed. A request on the window lets the error guard see it:
// one is made when the loop was woken by an event that no callback reports,
// such as the destruction, and at least once a second whatever woke it, as
// the destruction may arrive with a frame that was due anyway.
struct DestroyWatch {
  using Clock = RepaintSignal::Clock;
  Clock::time_point asked = Clock::now();

  void after_wait(GLFWwindow* window, bool unreported_wake, Clock::time_point now) {
    if (!unreported_wake && now - asked < std::chrono::seconds(1)) return;
    int width = 0, height = 0;
    glfwGetWindowSize(window, &width, &height);
    asked = now;
  }
};

// Sleeps until input arrives or the repaint deadline passes. True when a
// frame is due; false when the loop should only look again.
bool wait_for_frame(GLFWwindow* window, RepaintSignal& repaint, Recorder& recorder,
                    DestroyWatch& destroy_watch) {
  using Clock = RepaintSignal::Clock;
  const std::optional<Clock::time_point> deadline = repaint.deadline();
  const Clock::time_point now = Clock::now();
  if (recorder.activity || (deadline && *deadline <= now)) {
    glfwPollEvents();
  } else if (deadline) {
    glfwWaitEventsTimeout(std::chrono::duration<double>(*deadline - now).count());
  } else {
    glfwWaitEvents();
  }
  const Clock::time_point woken = Clock::now();
  const bool due = repaint.take_due(woken);
  const bool frame = due || recorder.activity;
  destroy_watch.after_wait(window, !frame, woken);
  if (!frame) return false;
  recorder.activity = false;
  repaint.clear();
  return true;
}

// What puts frames on the screen: the font and glyph textures, the kept
// picture and the comparison with the last presented frame.
struct Presenter {
  std::unique_ptr<GlyphTextureGl> glyph_texture = std::make_unique<GlyphTextureGl>();
  std::unique_ptr<FontTextureGl> font_texture = std::make_unique<FontTextureGl>();
  std::unique_ptr<KeptFrame> kept;
  FrameDamage damage;
  bool fonts_uploaded = false;
  bool fonts_complete = false;
  bool shown = false;

  explicit Presenter(GLFWwindow* window) {
    std::unique_ptr<SubBufferCopy> sub_buffer = SubBufferCopy::find(window);
    morv_core::log::debug(kLog, "present", {{"partial", sub_buffer ? "yes" : "no"}});
    kept = std::make_unique<KeptFrame>(std::move(sub_buffer));
  }

  // The backend's device objects and a one-channel font texture, before
  // the backend's first frame would make them with an RGBA one.
  void before_first_frame() {
    if (fonts_uploaded) return;
    fonts_uploaded = true;
    font_texture->start(*ImGui::GetIO().Fonts);
  }

  // Renders and shows the frame just built, unless it equals the last one
  // presented and the window kept its pixels; true when it was presented.
  bool present(GLFWwindow* window, Fonts& fonts, Recorder& recorder) {
    const bool glyphs_replaced = glyph_texture->upload(fonts.terminal_glyphs().atlas());
    const int fb_w = recorder.platform.framebuffer_width();
    const int fb_h = recorder.platform.framebuffer_height();
    const bool fresh = kept->ensure(fb_w, fb_h);
    if (kept->following()) recorder.activity = true;
    ImDrawData& draw = *ImGui::GetDrawData();
    // An exposed window is given the kept picture again, without drawing.
    const bool exposed = recorder.exposed;
    recorder.exposed = false;
    const bool redraw = fresh || glyphs_replaced || (exposed && !kept->keeps_picture());
    const FrameDamage::Plan& plan = damage.next(draw, fb_w, fb_h, redraw);
    if (plan.kind == FrameDamage::Kind::Unchanged && !exposed) return false;
    kept->draw(draw, plan);
    // The window manager mapped the window while the first frame was drawn;
    // the window must be visible before a picture is put on it.
    if (!shown) {
      shown = true;
      glfwShowWindow(window);
    }
    if (kept->present(plan, exposed)) glfwSwapBuffers(window);
    return true;
  }

  // Once the picture has settled, the deferred glyphs join the atlas when
  // they are ready, and its texture takes them; then neither the font files
  // nor the atlas's own pixels are read again.
  void after_frame(Fonts& fonts, RepaintSignal& repaint, bool settled) {
    if (fonts_complete || !settled) return;
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    if (fonts.join_deferred(atlas)) {
      font_texture->refresh(atlas);
      repaint.request_repaint();
    }
    if (fonts.has_deferred()) return;
    fonts_complete = true;
    atlas.ClearInputData();
    atlas.ClearTexData();
    trim_heap();
  }

  // While their context is current.
  void release() {
    kept.reset();
    glyph_texture.reset();
    font_texture.reset();
  }
};

// One frame's input in points, as the application speaks them; the
// window system speaks pixels.
FrameInput begin_frame(Recorder& recorder, float scale) {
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

// Work that would hold back a frame the user waits for at start-up (the
// window icon's megabytes for the X server; joining the deferred glyphs and
// giving their texture its new pixels) waits until the picture has settled:
// at the first frame after the first picture with nothing to present, or a
// second after that picture, whichever comes first.
struct Settling {
  using Clock = std::chrono::steady_clock;
  std::optional<Clock::time_point> first_present;
  bool settled = false;

  // After each frame: true from the frame at which the picture has settled.
  bool after_frame(bool presented, Clock::time_point now) {
    if (settled) return true;
    if (!first_present) {
      if (presented) first_present = now;
      return false;
    }
    settled = !presented || now - *first_present >= std::chrono::seconds(1);
    return settled;
  }
};

// Sends the window icon, once; the window system keeps its own copy.
void send_icon(GLFWwindow* window, IconImage& icon) {
  if (icon.rgba.empty()) return;
  GLFWimage image{icon.width, icon.height, icon.rgba.data()};
  glfwSetWindowIcon(window, 1, &image);
  icon = {};
}

// Logs how many frames ran and how many were presented, once a second.
struct FrameCounter {
  using Clock = std::chrono::steady_clock;
  std::uint64_t frames = 0, presented = 0;
  Clock::time_point since = Clock::now();

  void count(bool was_presented) {
    ++frames;
    if (was_presented) ++presented;
    if (Clock::now() - since < std::chrono::seconds(1)) return;
    morv_core::log::debug(
        kLog, "frames",
        {{"count", std::to_string(frames)}, {"presented", std::to_string(presented)}});
    frames = 0;
    presented = 0;
    since = Clock::now();
  }
};

}  // namespace

std::expected<void, std::string> run_native(WindowOptions options, RepaintSignal& repaint,
                                            const AppCreator& creator) {
  if (!glfwInit()) return std::unexpected(glfw_error_or("cannot initialise GLFW"));
  float scale = monitor_scale();
  std::optional<FontLoading> loading(std::in_place, scale);
  auto opened = open_window(options, scale);
  if (!opened) {
    loading.reset();
    glfwTerminate();
    return std::unexpected(opened.error());
  }
  GLFWwindow* window = *opened;
  LoadedFonts loaded = loading->take(scale);
  loading.reset();
  Fonts& fonts = loaded.fonts;

  Recorder recorder;
  recorder.scale = scale;
  recorder.platform = PlatformFrame(platform_start_of(window));
  start_toolkit(window, recorder, *loaded.atlas);

  repaint.set_waker([] { glfwPostEmptyEvent(); });
  CreationContext creation{repaint, fonts, scale};
  std::unique_ptr<App> app = creator(creation);
  ImGui::GetIO().FontGlobalScale = 1.0f / scale;
  // The terminal's glyphs: their texture exists before the first frame
  // names it, and takes what each frame rasterised before it is drawn.
  Presenter presenter(window);
  (void)presenter.glyph_texture->upload(fonts.terminal_glyphs().atlas());

  PointerShapes pointer_shapes(window);
  GlfwWindowControl control(window);
  XErrorGuard x_errors(window);
  map_window(window);
  repaint.request_repaint();

  Settling settling;
  DestroyWatch destroy_watch;
  FrameCounter counter;
  bool first_shown = false;
  while (!glfwWindowShouldClose(window)) {
    x_errors.arm();
    const bool due = wait_for_frame(window, repaint, recorder, destroy_watch);
    if (glfwWindowShouldClose(window)) break;
    if (!due) continue;

    presenter.before_first_frame();
    ImGui_ImplOpenGL3_NewFrame();
    recorder.platform.begin(ImGui::GetIO(), glfwGetTime());
    FrameInput input = begin_frame(recorder, scale);
    Context ctx(input, fonts, repaint, &control);
    app->update(ctx);
    ImGui::Render();
    pointer_shapes.show(recorder.platform, ImGui::GetMouseCursor());
    if (recorder.platform.release_pending()) recorder.activity = true;
    const bool presented = presenter.present(window, fonts, recorder);
    if (presented && !first_shown) {
      // What would compete with the first picture starts once it is shown:
      // the deferred glyphs, and the application's own work.
      first_shown = true;
      fonts.start_deferred([&repaint] { repaint.request_repaint(); });
      app->shown();
    }
    const bool settled = settling.after_frame(presented, std::chrono::steady_clock::now());
    presenter.after_frame(fonts, repaint, settled);
    if (settled) send_icon(window, options.icon);
    counter.count(presented);
  }

  app.reset();
  presenter.release();
  pointer_shapes.release();
  repaint.set_waker({});
  x_errors.arm();
  stop_toolkit(window);
  return {};
}

}  // namespace morv_native::ui
