#include <GL/glx.h>
#include <GL/glxext.h>
#include <GLFW/glfw3.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "morv_core/log.hpp"
#include "ui/gl_context.hpp"
#include "ui/gl_context_glfw.hpp"

// GLFW's native access, declared here: its own header wants the headers of
// every X extension GLFW may use.
extern "C" Display* glfwGetX11Display(void);
extern "C" Window glfwGetX11Window(GLFWwindow* window);
extern "C" GLXWindow glfwGetGLXWindow(GLFWwindow* window);

namespace morv_native::ui {
namespace {

constexpr std::string_view kLog = "morv_native::ui";

// Whether `extension` is among the screen's GLX extensions, as a whole word.
bool has_extension(Display* display, std::string_view extension) {
  const char* listed = glXQueryExtensionsString(display, DefaultScreen(display));
  if (listed == nullptr) return false;
  const std::string_view all(listed);
  for (std::size_t at = all.find(extension); at != std::string_view::npos;
       at = all.find(extension, at + 1)) {
    const std::size_t end = at + extension.size();
    if ((at == 0 || all[at - 1] == ' ') && (end == all.size() || all[end] == ' ')) return true;
  }
  return false;
}

template <typename Fn>
Fn glx_function(const char* name) {
  return reinterpret_cast<Fn>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

// As GLFW sets the interval of its own contexts.
void swap_every_frame(Display* display, GLXDrawable drawable) {
  if (has_extension(display, "GLX_EXT_swap_control")) {
    if (auto fn = glx_function<PFNGLXSWAPINTERVALEXTPROC>("glXSwapIntervalEXT")) {
      fn(display, drawable, 1);
      return;
    }
  }
  if (has_extension(display, "GLX_MESA_swap_control")) {
    if (auto fn = glx_function<PFNGLXSWAPINTERVALMESAPROC>("glXSwapIntervalMESA")) {
      fn(1);
      return;
    }
  }
  if (has_extension(display, "GLX_SGI_swap_control")) {
    if (auto fn = glx_function<PFNGLXSWAPINTERVALSGIPROC>("glXSwapIntervalSGI")) fn(1);
  }
}

// Xlib's default handler ends the process on an error: while a context is
// being made, an error is a refusal, and is noted instead. One at a time,
// on the thread that opens the window.
class RefusalCatcher {
 public:
  explicit RefusalCatcher(Display* display) : display_(display) {
    refused_ = false;
    previous_ = XSetErrorHandler(&RefusalCatcher::note);
  }
  ~RefusalCatcher() { XSetErrorHandler(previous_); }
  RefusalCatcher(const RefusalCatcher&) = delete;
  RefusalCatcher& operator=(const RefusalCatcher&) = delete;

  // True when an error arrived, the server's answers to every request so
  // far included.
  bool refused() {
    XSync(display_, False);
    return refused_;
  }

 private:
  static int note(Display*, XErrorEvent*) {
    refused_ = true;
    return 0;
  }

  static inline bool refused_ = false;
  Display* display_;
  int (*previous_)(Display*, XErrorEvent*) = nullptr;
};

// A configuration for a double-buffered window of 8-bit red, green, blue
// and alpha without depth or stencil (`open_gl_window`), whose visual draws
// pixels as `window`'s does: the same depth, class and colour masks.
std::optional<GLXFBConfig> choose_config(Display* display, Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.visual == nullptr)
    return std::nullopt;
  const Visual& pixels = *attributes.visual;
  const std::pair<int, int> wanted[] = {{GLX_X_RENDERABLE, True},
                                        {GLX_RENDER_TYPE, GLX_RGBA_BIT},
                                        {GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT},
                                        {GLX_DOUBLEBUFFER, True},
                                        {GLX_RED_SIZE, 8},
                                        {GLX_GREEN_SIZE, 8},
                                        {GLX_BLUE_SIZE, 8},
                                        {GLX_ALPHA_SIZE, 8},
                                        {GLX_DEPTH_SIZE, 0},
                                        {GLX_STENCIL_SIZE, 0}};
  std::vector<int> attribute_list;
  for (const auto& [attribute, value] : wanted)
    attribute_list.insert(attribute_list.end(), {attribute, value});
  attribute_list.push_back(None);
  int count = 0;
  GLXFBConfig* configs =
      glXChooseFBConfig(display, DefaultScreen(display), attribute_list.data(), &count);
  if (configs == nullptr) return std::nullopt;
  std::optional<GLXFBConfig> chosen;
  // GLX sorts the ones without depth, stencil or samples first.
  for (int i = 0; i < count && !chosen; ++i) {
    int depth = -1, stencil = -1, samples = -1;
    glXGetFBConfigAttrib(display, configs[i], GLX_DEPTH_SIZE, &depth);
    glXGetFBConfigAttrib(display, configs[i], GLX_STENCIL_SIZE, &stencil);
    glXGetFBConfigAttrib(display, configs[i], GLX_SAMPLE_BUFFERS, &samples);
    if (depth != 0 || stencil != 0 || samples != 0) continue;
    XVisualInfo* visual = glXGetVisualFromFBConfig(display, configs[i]);
    if (visual == nullptr) continue;
    if (visual->depth == attributes.depth && visual->c_class == pixels.c_class &&
        visual->red_mask == pixels.red_mask && visual->green_mask == pixels.green_mask &&
        visual->blue_mask == pixels.blue_mask)
      chosen = configs[i];
    XFree(visual);
  }
  XFree(configs);
  return chosen;
}

// Our context, for the X window itself.
class WindowContext final : public GlContext {
 public:
  WindowContext(Display* display, Window window, GLXContext context)
      : display_(display), window_(window), context_(context) {}
  ~WindowContext() override {
    glXMakeContextCurrent(display_, None, None, nullptr);
    glXDestroyContext(display_, context_);
  }
  WindowContext(const WindowContext&) = delete;
  WindowContext& operator=(const WindowContext&) = delete;

  void swap_buffers() override { glXSwapBuffers(display_, window_); }
  unsigned long drawable() const override { return window_; }

 private:
  Display* display_;
  Window window_;
  GLXContext context_;
};

// A GL 3.0 context for `window`, made current; none when GLX has no
// configuration for it or refuses it.
std::unique_ptr<GlContext> make_window_context(GLFWwindow* glfw_window) {
  Display* display = glfwGetX11Display();
  const Window window = glfwGetX11Window(glfw_window);
  if (display == nullptr || window == 0 || !has_extension(display, "GLX_ARB_create_context"))
    return nullptr;
  const auto create = glx_function<PFNGLXCREATECONTEXTATTRIBSARBPROC>("glXCreateContextAttribsARB");
  if (create == nullptr) return nullptr;
  const std::optional<GLXFBConfig> config = choose_config(display, window);
  if (!config) return nullptr;
  const int attributes[] = {GLX_CONTEXT_MAJOR_VERSION_ARB, 3, GLX_CONTEXT_MINOR_VERSION_ARB, 0,
                            None};
  RefusalCatcher catcher(display);
  GLXContext context = create(display, *config, nullptr, True, attributes);
  if (context == nullptr || catcher.refused()) {
    if (context != nullptr) glXDestroyContext(display, context);
    return nullptr;
  }
  if (!glXMakeContextCurrent(display, window, window, context) || catcher.refused()) {
    glXMakeContextCurrent(display, None, None, nullptr);
    glXDestroyContext(display, context);
    return nullptr;
  }
  swap_every_frame(display, window);
  return std::make_unique<WindowContext>(display, window, context);
}

}  // namespace

std::expected<GlWindow, std::string> open_gl_window(int width, int height, const char* title) {
  glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
  if (GLFWwindow* window = glfwCreateWindow(width, height, title, nullptr, nullptr)) {
    if (std::unique_ptr<GlContext> context = make_window_context(window))
      return GlWindow{window, std::move(context)};
    morv_core::log::debug(kLog, "GLX refused our context for the window; GLFW makes its own");
    glfwDestroyWindow(window);
  }
  return open_glfw_gl_window(width, height, title,
                             [](GLFWwindow* w) -> unsigned long { return glfwGetGLXWindow(w); });
}

}  // namespace morv_native::ui
