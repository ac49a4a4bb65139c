#define GL_GLEXT_PROTOTYPES
#include "ui/draw_renderer_gl.hpp"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "morv_core/log.hpp"

namespace morv_native::ui {
namespace {

constexpr std::string_view kLog = "morv_native::ui";

// The backend's GLSL 1.30 shaders, as it builds them for "#version 130".
constexpr const char* kVertexShader =
    "#version 130\n"
    "uniform mat4 ProjMtx;\n"
    "in vec2 Position;\n"
    "in vec2 UV;\n"
    "in vec4 Color;\n"
    "out vec2 Frag_UV;\n"
    "out vec4 Frag_Color;\n"
    "void main()\n"
    "{\n"
    "    Frag_UV = UV;\n"
    "    Frag_Color = Color;\n"
    "    gl_Position = ProjMtx * vec4(Position.xy,0,1);\n"
    "}\n";
constexpr const char* kFragmentShader =
    "#version 130\n"
    "uniform sampler2D Texture;\n"
    "in vec2 Frag_UV;\n"
    "in vec4 Frag_Color;\n"
    "out vec4 Out_Color;\n"
    "void main()\n"
    "{\n"
    "    Out_Color = Frag_Color * texture(Texture, Frag_UV.st);\n"
    "}\n";

// The shader, or 0 with the compiler's log written to `error`.
GLuint compile(GLenum kind, const char* source, std::string& error) {
  const GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return shader;
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  error.assign(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
  glGetShaderInfoLog(shader, length, nullptr, error.data());
  glDeleteShader(shader);
  return 0;
}

GLuint link(std::string& error) {
  const GLuint vertex = compile(GL_VERTEX_SHADER, kVertexShader, error);
  if (vertex == 0) return 0;
  const GLuint fragment = compile(GL_FRAGMENT_SHADER, kFragmentShader, error);
  if (fragment == 0) {
    glDeleteShader(vertex);
    return 0;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glLinkProgram(program);
  glDetachShader(program, vertex);
  glDetachShader(program, fragment);
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok == GL_TRUE) return program;
  GLint length = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  error.assign(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
  glGetProgramInfoLog(program, length, nullptr, error.data());
  glDeleteProgram(program);
  return 0;
}

void attribute(GLuint program, const char* name, GLint size, GLenum type, GLboolean normalised,
               std::size_t offset) {
  const GLint location = glGetAttribLocation(program, name);
  if (location < 0) return;
  glEnableVertexAttribArray(static_cast<GLuint>(location));
  glVertexAttribPointer(static_cast<GLuint>(location), size, type, normalised, sizeof(ImDrawVert),
                        reinterpret_cast<const void*>(offset));
}

// Buffer storage grows to what a frame needs and stays.
void upload(GLenum target, long& capacity, long bytes, const void* data) {
  if (capacity < bytes) {
    capacity = bytes;
    glBufferData(target, bytes, nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(target, 0, bytes, data);
}

}  // namespace

std::unique_ptr<DrawRendererGl> DrawRendererGl::make() {
  std::string error;
  const GLuint program = link(error);
  if (program == 0) {
    morv_core::log::warn(kLog, "cannot build the drawing shaders", {{"error", error}});
    return nullptr;
  }
  std::unique_ptr<DrawRendererGl> r(new DrawRendererGl());
  r->program_ = program;
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  r->base_vertex_ = major * 100 + minor * 10 >= 320;

  glUseProgram(program);
  glUniform1i(glGetUniformLocation(program, "Texture"), 0);
  r->projection_ = glGetUniformLocation(program, "ProjMtx");
  glGenVertexArrays(1, &r->vertex_array_);
  glGenBuffers(1, &r->vertices_);
  glGenBuffers(1, &r->indices_);
  glBindVertexArray(r->vertex_array_);
  glBindBuffer(GL_ARRAY_BUFFER, r->vertices_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, r->indices_);
  attribute(program, "Position", 2, GL_FLOAT, GL_FALSE, offsetof(ImDrawVert, pos));
  attribute(program, "UV", 2, GL_FLOAT, GL_FALSE, offsetof(ImDrawVert, uv));
  attribute(program, "Color", 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(ImDrawVert, col));

  // The backend's render state: alpha blending, no culling, no depth or
  // stencil test, polygons filled, the texture's own sampling.
  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);
  if (major * 100 + minor * 10 >= 310) glDisable(GL_PRIMITIVE_RESTART);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  if (major * 100 + minor * 10 >= 330) glBindSampler(0, 0);
  glActiveTexture(GL_TEXTURE0);
  return r;
}

DrawRendererGl::~DrawRendererGl() {
  glDeleteVertexArrays(1, &vertex_array_);
  glDeleteBuffers(1, &vertices_);
  glDeleteBuffers(1, &indices_);
  glDeleteProgram(program_);
}

void DrawRendererGl::render(const ImDrawData& draw) {
  const int fb_width = static_cast<int>(draw.DisplaySize.x * draw.FramebufferScale.x);
  const int fb_height = static_cast<int>(draw.DisplaySize.y * draw.FramebufferScale.y);
  if (fb_width <= 0 || fb_height <= 0) return;
  if (fb_width != fb_width_ || fb_height != fb_height_) {
    fb_width_ = fb_width;
    fb_height_ = fb_height;
    glViewport(0, 0, fb_width, fb_height);
  }
  const ImVec2 pos = draw.DisplayPos, size = draw.DisplaySize;
  // Bound again in case another user of the context changed them; a
  // binding that stays costs the driver nothing.
  glUseProgram(program_);
  glBindVertexArray(vertex_array_);
  glBindBuffer(GL_ARRAY_BUFFER, vertices_);
  if (!projected_ || pos.x != display_pos_.x || pos.y != display_pos_.y ||
      size.x != display_size_.x || size.y != display_size_.y) {
    projected_ = true;
    display_pos_ = pos;
    display_size_ = size;
    // The backend's orthographic projection, term for term.
    const float l = pos.x, r = pos.x + size.x, t = pos.y, b = pos.y + size.y;
    const float ortho[4][4] = {
        {2.0f / (r - l), 0.0f, 0.0f, 0.0f},
        {0.0f, 2.0f / (t - b), 0.0f, 0.0f},
        {0.0f, 0.0f, -1.0f, 0.0f},
        {(r + l) / (l - r), (t + b) / (b - t), 0.0f, 1.0f},
    };
    glUniformMatrix4fv(projection_, 1, GL_FALSE, &ortho[0][0]);
  }
  glEnable(GL_SCISSOR_TEST);

  const ImVec2 off = draw.DisplayPos, scale = draw.FramebufferScale;
  for (int n = 0; n < draw.CmdListsCount; ++n) {
    const ImDrawList& list = *draw.CmdLists[n];
    upload(GL_ARRAY_BUFFER, vertex_capacity_,
           static_cast<long>(list.VtxBuffer.Size) * static_cast<long>(sizeof(ImDrawVert)),
           list.VtxBuffer.Data);
    upload(GL_ELEMENT_ARRAY_BUFFER, index_capacity_,
           static_cast<long>(list.IdxBuffer.Size) * static_cast<long>(sizeof(ImDrawIdx)),
           list.IdxBuffer.Data);
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      // The backend's scissor arithmetic (ui/scissor.hpp follows it too).
      const ImVec2 lo((cmd.ClipRect.x - off.x) * scale.x, (cmd.ClipRect.y - off.y) * scale.y);
      const ImVec2 hi((cmd.ClipRect.z - off.x) * scale.x, (cmd.ClipRect.w - off.y) * scale.y);
      if (hi.x <= lo.x || hi.y <= lo.y) continue;
      glScissor(static_cast<int>(lo.x), static_cast<int>(static_cast<float>(fb_height) - hi.y),
                static_cast<int>(hi.x - lo.x), static_cast<int>(hi.y - lo.y));
      glBindTexture(GL_TEXTURE_2D,
                    static_cast<GLuint>(reinterpret_cast<std::intptr_t>(cmd.GetTexID())));
      const auto* first = reinterpret_cast<const void*>(
          static_cast<std::intptr_t>(cmd.IdxOffset * sizeof(ImDrawIdx)));
      const GLenum type = sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
      if (base_vertex_) {
        glDrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(cmd.ElemCount), type, first,
                                 static_cast<GLint>(cmd.VtxOffset));
      } else {
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(cmd.ElemCount), type, first);
      }
    }
  }
}

}  // namespace morv_native::ui
