// A GL context that draws into a frame of its own, with no window and no display server
// (headless screenshots and render tests); the frame is read back with Renderer::ReadPixels.
// The desktop makes it with EGL (platform/headless/); the browser has none.
#pragma once

#include <memory>
#include <string>

#include "platform/gl_context.h"

namespace platform {

class OffscreenContext : public GlContext {
 public:
  enum class Api { DesktopCore, Gles };

  virtual int width() const = 0;
  virtual int height() const = 0;
  // The GL_RENDERER string (GL_VERSION is version()).
  virtual const std::string& rendererName() const = 0;
  // Binds the frame again (after code that bound another).
  virtual void Bind() const = 0;
  // The frame stays where it was drawn, to be read back.
  void Present() override {}
};

// Makes the context current with a colour and depth frame of width x height bound, of the
// preferred API if it can be had, else the other. Returns nullptr and fills `error` when no
// suitable GL is available (the reason says which).
std::unique_ptr<OffscreenContext> OpenOffscreenContext(
    int width, int height, std::string& error, OffscreenContext::Api preferred = OffscreenContext::Api::DesktopCore);

}  // namespace platform
