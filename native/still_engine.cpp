// The still engine over EGL and OpenGL ES 3.0. The process keeps one EGL display, one context
// without surface and the two linked compositor programs, made on first use; every call locks
// them, makes the context current on its own thread and releases it before returning, so engines
// may be used from any thread but render one at a time. Compiling the compositor is the dear part
// on llvmpipe, which is why the programs are shared rather than built per engine.
// Textures are RGBA8; BGRA bytes are uploaded as they are and read through an R<->B swizzle, and
// the shader writes .bgra, so reading the target as RGBA gives BGRA bytes. The target is y-down:
// readback row 0 is the top row.
#include "native/still_engine.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "native/still_error.h"

extern const char* const vexil_compositor_source;

namespace {

using vexil_native::copy_error;

constexpr uint32_t MAX_OUTPUT_SIDE = 16384;
constexpr size_t UNIFORMS_BYTES = 800;
constexpr size_t MIX_UNIFORMS_BYTES = 16;

struct GlShared {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  GLuint main_program = 0;
  GLuint mix_program = 0;
  GLuint vao = 0;
  GLuint placeholder = 0;  // 1 x 1 opaque black
  GLint max_texture = 0;
  GLuint vertex_shader = 0;
  // Programs of the composition without the features a block leaves off, by feature mask.
  std::map<unsigned, GLuint> lean_programs;
};

std::mutex& gl_lock() {
  static std::mutex m;
  return m;
}

GlShared& shared() {
  static GlShared s;
  return s;
}

bool has_extension(const char* list, const char* name) {
  if (!list) return false;
  const size_t n = std::strlen(name);
  for (const char* p = list; (p = std::strstr(p, name)); p += n) {
    if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
  }
  return false;
}

EGLDisplay open_display() {
  const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  auto get_platform_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!get_platform_display) return EGL_NO_DISPLAY;
  if (has_extension(client, "EGL_MESA_platform_surfaceless")) {
    EGLDisplay d =
        get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (d != EGL_NO_DISPLAY && eglInitialize(d, nullptr, nullptr)) return d;
  }
  if (has_extension(client, "EGL_EXT_platform_device")) {
    auto query_devices =
        reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
    EGLDeviceEXT device{};
    EGLint count = 0;
    if (query_devices && query_devices(1, &device, &count) && count > 0) {
      EGLDisplay d = get_platform_display(EGL_PLATFORM_DEVICE_EXT, device, nullptr);
      if (d != EGL_NO_DISPLAY && eglInitialize(d, nullptr, nullptr)) return d;
    }
  }
  return EGL_NO_DISPLAY;
}

std::string compile_shader(GLenum type, const char* defines, GLuint& out) {
  GLuint shader = glCreateShader(type);
  const char* parts[] = {"#version 300 es\n", defines, vexil_compositor_source};
  glShaderSource(shader, 3, parts, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &len);
    std::string log(static_cast<size_t>(len > 1 ? len : 1), '\0');
    glGetShaderInfoLog(shader, len, nullptr, log.data());
    glDeleteShader(shader);
    log.resize(std::strlen(log.c_str()));
    return log.empty() ? "GL shader compile failed" : "GL shader compile failed: " + log;
  }
  out = shader;
  return {};
}

std::string link_program(GLuint vs, const char* fs_define, const char* block, GLuint& out) {
  GLuint fs = 0;
  if (auto e = compile_shader(GL_FRAGMENT_SHADER, fs_define, fs); !e.empty()) return e;
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &len);
    std::string log(static_cast<size_t>(len > 1 ? len : 1), '\0');
    glGetProgramInfoLog(program, len, nullptr, log.data());
    glDeleteProgram(program);
    log.resize(std::strlen(log.c_str()));
    return "GL program link failed: " + log;
  }
  GLuint index = glGetUniformBlockIndex(program, block);
  if (index == GL_INVALID_INDEX) {
    glDeleteProgram(program);
    return "GL shader entry point missing";
  }
  glUniformBlockBinding(program, index, 0);
  out = program;
  return {};
}

void bind_units(GLuint program, std::initializer_list<const char*> samplers) {
  glUseProgram(program);
  GLint unit = 0;
  for (const char* name : samplers) {
    GLint at = glGetUniformLocation(program, name);
    if (at >= 0) glUniform1i(at, unit);
    ++unit;
  }
  glUseProgram(0);
}

// Makes the shared state on first use; the context is current on success. Caller holds the lock.
std::string ensure_shared() {
  GlShared& s = shared();
  if (s.context != EGL_NO_CONTEXT) {
    if (!eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, s.context)) {
      return "GL context could not be made current";
    }
    return {};
  }
  if (s.display == EGL_NO_DISPLAY) s.display = open_display();
  if (s.display == EGL_NO_DISPLAY) return "no GL device available";
  const char* ext = eglQueryString(s.display, EGL_EXTENSIONS);
  if (!has_extension(ext, "EGL_KHR_surfaceless_context")) return "no GL device available";
  if (!eglBindAPI(EGL_OPENGL_ES_API)) return "no GL device available";
  EGLConfig config = nullptr;
  if (!has_extension(ext, "EGL_KHR_no_config_context")) {
    const EGLint want[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_NONE};
    EGLint n = 0;
    if (!eglChooseConfig(s.display, want, &config, 1, &n) || n < 1) {
      return "no GL device available";
    }
  }
  const EGLint attrs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
  EGLContext ctx = eglCreateContext(s.display, config, EGL_NO_CONTEXT, attrs);
  if (ctx == EGL_NO_CONTEXT) return "no GL device available";
  if (!eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx)) {
    eglDestroyContext(s.display, ctx);
    return "no GL device available";
  }
  GLuint vs = 0;
  std::string error = compile_shader(GL_VERTEX_SHADER, "#define VEXIL_VERTEX\n", vs);
  GLuint main_program = 0;
  GLuint mix_program = 0;
  if (error.empty()) {
    error = link_program(vs, "#define VEXIL_FS_MAIN\n", "Uniforms", main_program);
    if (error.empty()) {
      error = link_program(vs, "#define VEXIL_FS_MIX\n", "MixUniforms", mix_program);
    }
    if (!error.empty()) glDeleteShader(vs);
  }
  if (!error.empty()) {
    if (main_program) glDeleteProgram(main_program);
    eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(s.display, ctx);
    return error;
  }
  bind_units(main_program, {"video", "camera", "background", "reserved_tex", "keystroke"});
  bind_units(mix_program, {"frame_a", "frame_b"});
  glGenVertexArrays(1, &s.vao);
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &s.max_texture);
  GLint viewport[2] = {0, 0};
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
  GLint renderbuffer = 0;
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
  for (GLint limit : {viewport[0], viewport[1], renderbuffer}) {
    if (limit > 0 && limit < s.max_texture) s.max_texture = limit;
  }
  s.context = ctx;
  s.main_program = main_program;
  s.mix_program = mix_program;
  s.vertex_shader = vs;
  return {};
}

// Features of the composition a block may leave off. Mesa's llvmpipe runs every branch of a
// shader under a lane mask, so a still pays for the camera, cursor and overlays even when they
// are off; a program built without them draws the same pixels several times faster.
enum Feature : unsigned {
  CAMERA = 1,
  CURSOR = 2,
  CLICK = 4,
  OVERLAYS = 8,
  LOUPE = 16,
  KEYSTROKE = 32,
  MOTION = 64,
  FRAME = 128,
};

unsigned features_of(const void* block) {
  auto i32 = [block](size_t at) {
    int32_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(block) + at, 4);
    return v;
  };
  auto f32 = [block](size_t at) {
    float v;
    std::memcpy(&v, static_cast<const uint8_t*>(block) + at, 4);
    return v;
  };
  unsigned f = 0;
  if (i32(200) == 1) f |= CAMERA;
  if (i32(212) == 1) f |= CURSOR;
  if (f32(140) > 0.001f) f |= CLICK;
  if (i32(220) > 0) f |= OVERLAYS;
  if (i32(228) == 1) f |= LOUPE;
  if (i32(272) == 1) f |= KEYSTROKE;
  if (f32(188) > 0.5f) f |= MOTION;
  // The device frame kind as the shader reads it: int(pad0.y + 0.5) in 1..5.
  if (const float kind = f32(12); kind > 0.0f && kind < 6.0f) {
    const int k = static_cast<int>(kind + 0.5f);
    if (k >= 1 && k <= 5) f |= FRAME;
  }
  return f;
}

// The composition program for a block's features (made on first use); the full program when a
// lean one cannot be built. Caller holds the lock with the context current.
GLuint program_for(const void* block) {
  GlShared& s = shared();
  const unsigned f = features_of(block);
  constexpr unsigned ALL = CAMERA | CURSOR | CLICK | OVERLAYS | LOUPE | KEYSTROKE | MOTION | FRAME;
  if (f == ALL) return s.main_program;
  if (auto it = s.lean_programs.find(f); it != s.lean_programs.end()) return it->second;
  std::string defines = "#define VEXIL_FS_MAIN\n";
  const std::pair<Feature, const char*> names[] = {
      {CAMERA, "VEXIL_NO_CAMERA"}, {CURSOR, "VEXIL_NO_CURSOR"},
      {CLICK, "VEXIL_NO_CLICK"},   {OVERLAYS, "VEXIL_NO_OVERLAYS"},
      {LOUPE, "VEXIL_NO_LOUPE"},   {KEYSTROKE, "VEXIL_NO_KEYSTROKE"},
      {MOTION, "VEXIL_NO_MOTION"}, {FRAME, "VEXIL_NO_FRAME"}};
  for (auto [bit, name] : names) {
    if (!(f & bit)) defines += std::string("#define ") + name + "\n";
  }
  GLuint program = 0;
  if (!link_program(s.vertex_shader, defines.c_str(), "Uniforms", program).empty()) {
    return s.main_program;
  }
  bind_units(program, {"video", "camera", "background", "reserved_tex", "keystroke"});
  s.lean_programs[f] = program;
  return program;
}

void release_current() {
  eglMakeCurrent(shared().display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

// Holds the lock and the current context for one call.
class Current {
 public:
  Current() : lock_(gl_lock()) { error_ = ensure_shared(); }
  ~Current() {
    if (error_.empty()) release_current();
  }
  Current(const Current&) = delete;
  Current& operator=(const Current&) = delete;
  const std::string& error() const { return error_; }
  // True with the context current; otherwise false with the reason copied into `err`.
  bool ready(char* err, size_t err_len) const {
    if (error_.empty()) return true;
    copy_error(err, err_len, error_);
    return false;
  }

 private:
  std::lock_guard<std::mutex> lock_;
  std::string error_;
};

// A texture of BGRA bytes (rows of width * 4), linear, clamp to edge; 0 when GL refuses it.
GLuint upload_bgra(const uint8_t* bgra, uint32_t width, uint32_t height) {
  while (glGetError() != GL_NO_ERROR) {
  }
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_BLUE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_RED);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(width),
               static_cast<GLsizei>(height), 0, GL_RGBA, GL_UNSIGNED_BYTE, bgra);
  glBindTexture(GL_TEXTURE_2D, 0);
  if (glGetError() != GL_NO_ERROR) {
    glDeleteTextures(1, &tex);
    return 0;
  }
  return tex;
}

}  // namespace

struct VexilStillEngine {
  uint32_t width = 0;
  uint32_t height = 0;
  GLuint target = 0;       // RGBA8 output texture
  GLuint framebuffer = 0;  // drawing into target
  GLuint background = 0;   // 0 until set
  GLuint placeholder = 0;  // 1 x 1 opaque black
  GLuint uniforms = 0;     // uniform buffer
};

namespace {

void delete_objects(VexilStillEngine* e) {
  for (GLuint* tex : {&e->target, &e->background, &e->placeholder}) {
    if (*tex) glDeleteTextures(1, tex);
    *tex = 0;
  }
  if (e->framebuffer) glDeleteFramebuffers(1, &e->framebuffer);
  if (e->uniforms) glDeleteBuffers(1, &e->uniforms);
  e->framebuffer = 0;
  e->uniforms = 0;
}

// Draws the full-target triangle with `program` and reads the target into `out`.
bool draw_and_read(VexilStillEngine* e, GLuint program, const void* block, size_t block_len,
                   std::initializer_list<GLuint> textures, uint8_t* out) {
  glBindFramebuffer(GL_FRAMEBUFFER, e->framebuffer);
  glViewport(0, 0, static_cast<GLsizei>(e->width), static_cast<GLsizei>(e->height));
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glUseProgram(program);
  glBindBuffer(GL_UNIFORM_BUFFER, e->uniforms);
  glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(block_len), block, GL_STREAM_DRAW);
  glBindBufferBase(GL_UNIFORM_BUFFER, 0, e->uniforms);
  GLenum unit = GL_TEXTURE0;
  for (GLuint tex : textures) {
    glActiveTexture(unit++);
    glBindTexture(GL_TEXTURE_2D, tex);
  }
  glBindVertexArray(shared().vao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, static_cast<GLsizei>(e->width), static_cast<GLsizei>(e->height), GL_RGBA,
               GL_UNSIGNED_BYTE, out);
  glBindVertexArray(0);
  for (GLenum u = GL_TEXTURE0; u < unit; ++u) {
    glActiveTexture(u);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  glActiveTexture(GL_TEXTURE0);
  glUseProgram(0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return glGetError() == GL_NO_ERROR;
}

}  // namespace

extern "C" {

VexilStillEngine* vexil_still_open(uint32_t width, uint32_t height, char* err, size_t err_len) {
  if (width < 1 || height < 1 || width > MAX_OUTPUT_SIDE || height > MAX_OUTPUT_SIDE) {
    copy_error(err, err_len, "invalid still output size");
    return nullptr;
  }
  Current current;
  if (!current.ready(err, err_len)) return nullptr;
  const auto limit = static_cast<uint32_t>(shared().max_texture);
  if (width > limit || height > limit) {
    copy_error(err, err_len, "invalid still output size");
    return nullptr;
  }
  auto* e = new (std::nothrow) VexilStillEngine{};
  if (!e) {
    copy_error(err, err_len, "could not create still engine: out of memory");
    return nullptr;
  }
  e->width = width;
  e->height = height;
  while (glGetError() != GL_NO_ERROR) {
  }
  glGenTextures(1, &e->target);
  glBindTexture(GL_TEXTURE_2D, e->target);
  glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, static_cast<GLsizei>(width),
                 static_cast<GLsizei>(height));
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenFramebuffers(1, &e->framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, e->framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, e->target, 0);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glGenBuffers(1, &e->uniforms);
  const uint8_t black[4] = {0, 0, 0, 255};
  e->placeholder = upload_bgra(black, 1, 1);
  if (!complete || glGetError() != GL_NO_ERROR || !e->placeholder) {
    delete_objects(e);
    delete e;
    copy_error(err, err_len, "could not create still output GL texture");
    return nullptr;
  }
  return e;
}

int vexil_still_set_background(VexilStillEngine* engine, const uint8_t* bgra, uint32_t width,
                               uint32_t height, char* err, size_t err_len) {
  if (!engine || !bgra || width == 0 || height == 0) {
    copy_error(err, err_len, "invalid background texture parameters");
    return 1;
  }
  Current current;
  if (!current.ready(err, err_len)) return 2;
  GLuint tex = upload_bgra(bgra, width, height);
  if (!tex) {
    copy_error(err, err_len, "could not create background GL texture");
    return 2;
  }
  if (engine->background) glDeleteTextures(1, &engine->background);
  engine->background = tex;
  return 0;
}

int vexil_still_render_pixels(VexilStillEngine* engine, const uint8_t* screen_bgra,
                              uint32_t screen_width, uint32_t screen_height, const void* uniforms,
                              uint8_t* out, char* err, size_t err_len) {
  if (!engine || !screen_bgra || screen_width == 0 || screen_height == 0 || !uniforms || !out) {
    copy_error(err, err_len, "invalid still render parameters");
    return 1;
  }
  Current current;
  if (!current.ready(err, err_len)) return 2;
  GLuint screen = upload_bgra(screen_bgra, screen_width, screen_height);
  if (!screen) {
    copy_error(err, err_len, "could not create still frame GL texture");
    return 2;
  }
  const GLuint bg = engine->background ? engine->background : engine->placeholder;
  const bool ok = draw_and_read(
      engine, program_for(uniforms), uniforms, UNIFORMS_BYTES,
      {screen, engine->placeholder, bg, engine->placeholder, engine->placeholder}, out);
  glDeleteTextures(1, &screen);
  if (!ok) {
    copy_error(err, err_len, "GL still render failed");
    return 3;
  }
  return 0;
}

int vexil_still_mix_pixels(VexilStillEngine* engine, const uint8_t* a_bgra, const uint8_t* b_bgra,
                           const void* mix_uniforms, uint8_t* out, char* err, size_t err_len) {
  if (!engine || !a_bgra || !b_bgra || !mix_uniforms || !out) {
    copy_error(err, err_len, "invalid still render parameters");
    return 1;
  }
  Current current;
  if (!current.ready(err, err_len)) return 2;
  GLuint a = upload_bgra(a_bgra, engine->width, engine->height);
  GLuint b = a ? upload_bgra(b_bgra, engine->width, engine->height) : 0;
  if (!b) {
    if (a) glDeleteTextures(1, &a);
    copy_error(err, err_len, "could not create still frame GL texture");
    return 2;
  }
  const bool ok =
      draw_and_read(engine, shared().mix_program, mix_uniforms, MIX_UNIFORMS_BYTES, {a, b}, out);
  glDeleteTextures(1, &a);
  glDeleteTextures(1, &b);
  if (!ok) {
    copy_error(err, err_len, "GL still render failed");
    return 3;
  }
  return 0;
}

void vexil_still_close(VexilStillEngine* engine) {
  if (!engine) return;
  {
    Current current;
    if (current.error().empty()) delete_objects(engine);
  }
  delete engine;
}

int vexil_still_uniform_offset(const char* name) {
  if (!name) return -1;
  Current current;
  if (!current.error().empty()) return -1;
  for (GLuint program : {shared().main_program, shared().mix_program}) {
    GLuint index = GL_INVALID_INDEX;
    glGetUniformIndices(program, 1, &name, &index);
    if (index == GL_INVALID_INDEX) continue;
    GLint offset = -1;
    glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_OFFSET, &offset);
    return offset;
  }
  return -1;
}

}  // extern "C"
