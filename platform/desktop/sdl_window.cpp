// The desktop window: SDL2 with an OpenGL 3.3 core context loaded by libepoxy.
#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/window.h"

namespace platform {

namespace {

// The classes keep their SDL handles as void pointers; this turns one back for SDL calls.
SDL_Window* Win(void* w) { return static_cast<SDL_Window*>(w); }

class SdlWindow;

// The window's OpenGL 3.3 core context.
class SdlGlContext : public GlContext {
 public:
  // Borrows the window and does not destroy it; SdlWindow owns both and fills in version_ once the
  // context is current.
  explicit SdlGlContext(void* window) : window_(window) {}
  bool gles() const override { return false; }
  const std::string& version() const override { return version_; }
  void Present() override { SDL_GL_SwapWindow(Win(window_)); }
  std::string version_;

 private:
  void* window_;
};

// Owns the SDL window, its OpenGL context and one hold on SDL's video and event subsystems, which
// is why it cannot be copied. Events reach the game through PumpEvents or WaitEvents, which pass
// each one to Handle.
class SdlWindow : public Window {
 public:
  explicit SdlWindow(const WindowOptions& options);
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;
  ~SdlWindow() override;

  bool PumpEvents(DeviceInput& input) override;
  bool WaitEvents(DeviceInput& input, int ms) override;
  void Sleep(double seconds) override {
    // The delay is cut to whole milliseconds, so 0.0169 seconds sleeps for 16, and less than one
    // millisecond gives a delay of 0.
    if (seconds > 0) SDL_Delay(Uint32(seconds * 1000.0));
  }
  bool selfPaced() const override { return true; }
  int drawableWidth() const override { return drawW_; }
  int drawableHeight() const override { return drawH_; }
  bool focused() const override { return focused_; }
  double Now() const override;
  GlContext& context() override { return *gl_; }
  void ToggleFullscreen();

 private:
  bool Handle(const void* event, DeviceInput& input);
  void RefreshSize();

  void* window_ = nullptr;   // SDL_Window
  void* context_ = nullptr;  // SDL_GLContext
  std::unique_ptr<SdlGlContext> gl_;
  // Size in pixels, which can be larger than the window's own size on a high-density screen.
  // RefreshSize keeps it current.
  int drawW_ = 0, drawH_ = 0;
  bool focused_ = true;
  // Turns false on a quit or close event and never turns true again.
  bool open_ = true;
};

}  // namespace

// Leaves a window with a current context, or throws. A constructor that throws does not run its
// destructor, so each failure below first releases what was acquired up to that point.
SdlWindow::SdlWindow(const WindowOptions& options) {
  // Touch is handled as fingers; SDL's mouse events made from touches would count twice.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // The game handles its stop signals itself, in every kind of run.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    throw std::runtime_error(std::string("cannot start the video system: ") + SDL_GetError());
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string drv = driver ? driver : "";
  // These drivers start successfully but show nothing, so they are treated as having no display.
  if (drv == "offscreen" || drv == "dummy") {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    throw std::runtime_error("no display: SDL found only its '" + drv +
                             "' video driver, so a window would be invisible; run under a desktop session (DISPLAY or "
                             "WAYLAND_DISPLAY), or use --headless or --screenshot FILE");
  }
  // SDL reads these attributes when it creates the window and context, so they must be set before
  // both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                             options.height, flags);
  if (!window_) {
    // The message is copied before the cleanup, since further SDL calls may replace it.
    const std::string why = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    throw std::runtime_error("cannot open the window: " + why);
  }
  context_ = SDL_GL_CreateContext(Win(window_));
  if (!context_) {
    const std::string why = SDL_GetError();
    SDL_DestroyWindow(Win(window_));
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    throw std::runtime_error("no OpenGL 3.3 core context for the window: " + why);
  }
  SDL_GL_MakeCurrent(Win(window_), context_);
  // The version can be queried only once the context is current. It is checked as a pair: 3.2 is
  // refused, while 4.0 passes although its minor number is below 3.
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  if (major < 3 || (major == 3 && minor < 3)) {
    SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(Win(window_));
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    throw std::runtime_error("the window's OpenGL is " + std::to_string(major) + "." + std::to_string(minor) +
                             "; OpenGL 3.3 core is needed");
  }
  gl_ = std::make_unique<SdlGlContext>(window_);
  gl_->version_ = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  // Adaptive vsync where the driver has it, else plain vsync.
  if (options.vsync && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
  // Set explicitly, because the swap interval a driver starts with may not be 0.
  if (!options.vsync) SDL_GL_SetSwapInterval(0);
  RefreshSize();
}

// Releases in the reverse order of creation: the context, its window, then the subsystems.
SdlWindow::~SdlWindow() {
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(Win(window_));
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void SdlWindow::RefreshSize() { SDL_GL_GetDrawableSize(Win(window_), &drawW_, &drawH_); }

// Seconds from an arbitrary starting point, so only the difference between two readings means
// anything.
double SdlWindow::Now() const { return double(SDL_GetPerformanceCounter()) / double(SDL_GetPerformanceFrequency()); }

void SdlWindow::ToggleFullscreen() {
  const bool full = (SDL_GetWindowFlags(Win(window_)) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(Win(window_), full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  // The drawable size is read at once, so it does not have to wait for the resize event.
  RefreshSize();
}

// Applies one event to the window's own state and to the input, and returns whether the window is
// still open.
bool SdlWindow::Handle(const void* ev, DeviceInput& input) {
  const SDL_Event& e = *static_cast<const SDL_Event*>(ev);
  int winW = 1, winH = 1;
  SDL_GetWindowSize(Win(window_), &winW, &winH);
  // Window coordinates (top-left origin) to drawable pixels with the origin at the bottom left.
  auto fromWindow = [&](int x, int y) {
    // In an 800 by 600 window with a 1600 by 1200 drawable, the mouse at (100, 50) becomes (200,
    // 1100). The lower bound of 1 prevents a division by zero.
    const float sx = float(drawW_) / float(std::max(winW, 1)), sy = float(drawH_) / float(std::max(winH, 1));
    return Vec2(float(x) * sx, float(drawH_) - float(y) * sy);
  };
  // SDL gives finger positions as fractions of the window from its top left, so (0.25, 0.25) on a
  // 1600 by 1200 drawable becomes (400, 900).
  auto fromTouch = [&](float x, float y) { return Vec2(x * float(drawW_), (1.0f - y) * float(drawH_)); };
  switch (e.type) {
    case SDL_QUIT: open_ = false; break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        focused_ = false;
        // Releases that happen while another window has the focus may never arrive here, so
        // everything held is let go now.
        input.ReleaseAll();
      } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        focused_ = true;
      } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) {
        RefreshSize();
      } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
        open_ = false;
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
        input.PointerDown(fromWindow(e.button.x, e.button.y));
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
        input.PointerUp(fromWindow(e.button.x, e.button.y));
      break;
    case SDL_MOUSEMOTION:
      // Motion is passed on whether or not a button is held. As with the buttons, events SDL made
      // from touches are left out.
      if (e.motion.which != SDL_TOUCH_MOUSEID) input.MouseMove(fromWindow(e.motion.x, e.motion.y));
      break;
    case SDL_FINGERDOWN: input.FingerDown(e.tfinger.fingerId, fromTouch(e.tfinger.x, e.tfinger.y)); break;
    case SDL_FINGERMOTION: input.FingerMove(e.tfinger.fingerId, fromTouch(e.tfinger.x, e.tfinger.y)); break;
    case SDL_FINGERUP: input.FingerUp(e.tfinger.fingerId, fromTouch(e.tfinger.x, e.tfinger.y)); break;
    case SDL_KEYDOWN:
      // A held key sends repeated events; only the first counts, so holding F11 does not flip the
      // screen back and forth.
      if (e.key.repeat) break;
      if (e.key.keysym.sym == SDLK_F11) {
        ToggleFullscreen();
        input.KeyDown(kKeyF11);
      } else if (e.key.keysym.sym >= SDLK_a && e.key.keysym.sym <= SDLK_z) {
        // SDL's letter codes are consecutive, so the offset from SDLK_a gives the lower-case
        // letter: SDLK_c becomes 'c'.
        input.KeyDown(int('a' + (e.key.keysym.sym - SDLK_a)));
      } else if (e.key.keysym.sym == SDLK_ESCAPE &&
                 (SDL_GetWindowFlags(Win(window_)) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        // Escape only leaves full screen. In a window the condition fails, and the key is not
        // passed to the input.
        ToggleFullscreen();
      }
      break;
    default: break;
  }
  return open_;
}

// Empties the whole queue even after a close event, so input that arrived in the same batch is
// still recorded.
bool SdlWindow::PumpEvents(DeviceInput& input) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) Handle(&e, input);
  return open_;
}

// Sleeps until an event comes or ms milliseconds pass, then handles whatever else is queued. A
// timeout is not an error: the result still only says whether the window is open.
bool SdlWindow::WaitEvents(DeviceInput& input, int ms) {
  SDL_Event e;
  if (SDL_WaitEventTimeout(&e, ms)) Handle(&e, input);
  return PumpEvents(input);
}

// Failure arrives as the constructor's runtime_error, never as a null pointer.
std::unique_ptr<Window> OpenWindow(const WindowOptions& options) { return std::make_unique<SdlWindow>(options); }

}  // namespace platform
