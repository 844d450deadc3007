// The headless GL context: EGL with no display server, drawing into a framebuffer object
// (screenshots and render tests).
//
// Implements:
//   - OffscreenContext: EGL on Mesa's surfaceless platform (else the default display), a
//     surfaceless context (EGL_KHR_surfaceless_context), desktop GL 3.3 core if it can be had,
//     else GLES 3.0; a colour + depth framebuffer object of the requested size, bound
//   - functions are loaded with libepoxy in both cases
#pragma once

#include <memory>
#include <string>

#include "platform/gl_context.h"

namespace platform {

class OffscreenContext : public GlContext {
 public:
  enum class Api { DesktopCore, Gles };

  // Makes the context current and binds its framebuffer. Returns nullptr and fills `error` when
  // no EGL or no suitable GL is available (the reason says which).
  static std::unique_ptr<OffscreenContext> Create(int width, int height, std::string& error,
                                                  Api preferred = Api::DesktopCore);
  ~OffscreenContext() override;
  OffscreenContext(const OffscreenContext&) = delete;
  OffscreenContext& operator=(const OffscreenContext&) = delete;

  bool gles() const override { return gles_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // The GL_VERSION and GL_RENDERER strings.
  const std::string& version() const override { return version_; }
  const std::string& rendererName() const { return renderer_; }
  // Binds the framebuffer again (after code that bound another).
  void Bind() const;
  // The frame stays in the framebuffer, to be read back.
  void Present() override {}

 private:
  OffscreenContext() = default;
  void* display_ = nullptr;
  void* context_ = nullptr;
  unsigned fbo_ = 0, colour_ = 0, depth_ = 0;
  bool gles_ = false;
  int width_ = 0, height_ = 0;
  std::string version_, renderer_;
};

}  // namespace platform
