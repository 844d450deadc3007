// The headless GL context: EGL with no display server, drawing into a framebuffer object.
//
// Implements:
//   - OpenOffscreenContext: EGL on Mesa's surfaceless platform (else the default display), a
//     surfaceless context (EGL_KHR_surfaceless_context), desktop GL 3.3 core if it can be had,
//     else GLES 3.0; a colour + depth framebuffer object of the requested size, bound
//   - functions are loaded with libepoxy in both cases
#include "platform/offscreen_context.h"

#include <cstring>

#include <epoxy/egl.h>
#include <epoxy/gl.h>

namespace platform {

namespace {

class EglOffscreenContext : public OffscreenContext {
 public:
  EglOffscreenContext() = default;
  ~EglOffscreenContext() override;
  EglOffscreenContext(const EglOffscreenContext&) = delete;
  EglOffscreenContext& operator=(const EglOffscreenContext&) = delete;

  bool gles() const override { return gles_; }
  int width() const override { return width_; }
  int height() const override { return height_; }
  const std::string& version() const override { return version_; }
  const std::string& rendererName() const override { return renderer_; }
  void Bind() const override;

  void* display_ = nullptr;
  void* context_ = nullptr;
  unsigned fbo_ = 0, colour_ = 0, depth_ = 0;
  bool gles_ = false;
  int width_ = 0, height_ = 0;
  std::string version_, renderer_;
};

bool HasExtension(const char* list, const char* name) {
  if (!list) return false;
  const std::size_t n = std::strlen(name);
  for (const char* p = list; (p = std::strstr(p, name)); p += n)
    if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
  return false;
}

EGLDisplay OpenDisplay(std::string& why) {
  const char* clientExt = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  // Mesa's surfaceless platform needs no display server at all.
  if (HasExtension(clientExt, "EGL_MESA_platform_surfaceless") && HasExtension(clientExt, "EGL_EXT_platform_base")) {
    EGLDisplay d = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (d != EGL_NO_DISPLAY && eglInitialize(d, &major, &minor)) return d;
  }
  EGLDisplay d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
  EGLint major = 0, minor = 0;
  if (d != EGL_NO_DISPLAY && eglInitialize(d, &major, &minor)) return d;
  why = "no EGL display could be initialised (neither Mesa's surfaceless platform nor the default display)";
  return EGL_NO_DISPLAY;
}

EGLContext MakeContext(EGLDisplay d, OffscreenContext::Api api) {
  const bool gles = api == OffscreenContext::Api::Gles;
  if (!eglBindAPI(gles ? EGL_OPENGL_ES_API : EGL_OPENGL_API)) return EGL_NO_CONTEXT;
  const EGLint renderable = gles ? EGL_OPENGL_ES3_BIT : EGL_OPENGL_BIT;
  const EGLint cfgAttribs[] = {EGL_RENDERABLE_TYPE, renderable, EGL_NONE};
  EGLConfig cfg = nullptr;
  EGLint n = 0;
  // Surfaceless: any config will do, even none (EGL_KHR_no_config_context).
  if (!eglChooseConfig(d, cfgAttribs, &cfg, 1, &n) || n < 1) cfg = nullptr;
  const EGLint coreAttribs[] = {
      EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
      EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  const EGLint esAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
  return eglCreateContext(d, cfg, EGL_NO_CONTEXT, gles ? esAttribs : coreAttribs);
}

// True when the current context gives at least what was asked for (drivers may give more).
bool VersionAtLeast(bool gles) {
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  if (gles != !epoxy_is_desktop_gl()) return false;
  return gles ? major >= 3 : (major > 3 || (major == 3 && minor >= 3));
}

using Api = OffscreenContext::Api;

}  // namespace

std::unique_ptr<OffscreenContext> OpenOffscreenContext(int width, int height, std::string& error, Api preferred) {
  if (width <= 0 || height <= 0) {
    error = "offscreen size must be positive";
    return nullptr;
  }
  EGLDisplay d = OpenDisplay(error);
  if (d == EGL_NO_DISPLAY) return nullptr;
  const char* ext = eglQueryString(d, EGL_EXTENSIONS);
  if (!HasExtension(ext, "EGL_KHR_surfaceless_context")) {
    error = "the EGL display lacks EGL_KHR_surfaceless_context";
    return nullptr;
  }
  const Api order[2] = {preferred, preferred == Api::DesktopCore ? Api::Gles : Api::DesktopCore};
  auto ctx = std::make_unique<EglOffscreenContext>();
  ctx->display_ = d;
  for (Api api : order) {
    EGLContext c = MakeContext(d, api);
    if (c == EGL_NO_CONTEXT) continue;
    if (!eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, c) || !VersionAtLeast(api == Api::Gles)) {
      eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      eglDestroyContext(d, c);
      continue;
    }
    ctx->context_ = c;
    ctx->gles_ = api == Api::Gles;
    break;
  }
  if (!ctx->context_) {
    error = "EGL made neither an OpenGL 3.3 core nor an OpenGL ES 3.0 context";
    return nullptr;
  }
  ctx->version_ = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  ctx->renderer_ = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  ctx->width_ = width;
  ctx->height_ = height;

  glGenFramebuffers(1, &ctx->fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, ctx->fbo_);
  glGenRenderbuffers(1, &ctx->colour_);
  glBindRenderbuffer(GL_RENDERBUFFER, ctx->colour_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, ctx->colour_);
  glGenRenderbuffers(1, &ctx->depth_);
  glBindRenderbuffer(GL_RENDERBUFFER, ctx->depth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, ctx->depth_);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    error = "the offscreen framebuffer is incomplete";
    return nullptr;
  }
  glViewport(0, 0, width, height);
  return ctx;
}

void EglOffscreenContext::Bind() const {
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glViewport(0, 0, width_, height_);
}

EglOffscreenContext::~EglOffscreenContext() {
  if (context_) {
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    if (colour_) glDeleteRenderbuffers(1, &colour_);
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display_, context_);
  }
  // The display is left initialised: EGL displays are shared per process, and terminating one
  // would break another context made on it (a test making several in turn).
}

}  // namespace platform
