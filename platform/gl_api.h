// The GL functions of the target: desktop OpenGL loaded by libepoxy, or the browser's WebGL2 as
// OpenGL ES 3. The renderer uses only what both have.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
