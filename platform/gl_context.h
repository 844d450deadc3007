// A GL context the renderer draws with: a window's (desktop OpenGL 3.3 core, or WebGL2 in the
// browser) or an offscreen one (headless screenshots and tests).
#pragma once

#include <string>

namespace platform {

class GlContext {
 public:
  virtual ~GlContext() = default;
  // True for OpenGL ES 3 / WebGL2: the renderer then compiles its shaders as GLSL ES 300.
  virtual bool gles() const = 0;
  // The GL_VERSION string.
  virtual const std::string& version() const = 0;
  // Shows the frame just drawn (a window's buffer swap; offscreen, nothing).
  virtual void Present() = 0;
};

}  // namespace platform
