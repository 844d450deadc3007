// The browser's window: the page's canvas with a WebGL2 context, and its events through
// emscripten's html5.h. The context is made when it is first asked for, not with the window: the
// game is built on the canvas's size first, while the browser may still be starting its GPU
// process (whose first context would hold the main thread until it is up), and the first frame
// asks for it once the page has found that the canvas draws (platform/web's frame driver).
// The game's screen is the canvas's CSS size times the device pixel ratio
// (capped at 2); the drawing buffer is scaled between 1 and that ratio by the frame times, so
// that a phone's fill rate holds 60 frames a second (ResolutionPolicy); the game pauses while
// the page is hidden. The first touch also wakes the page's audio, which browsers hold suspended
// until a gesture.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/resolution_policy.h"
#include "platform/window.h"

namespace platform {

namespace {

constexpr const char* kCanvas = "#canvas";
// Beyond this many drawing-buffer pixels per CSS pixel the frame rate suffers more than the
// picture gains.
constexpr double kMaxPixelRatio = 2.0;

class WebGlContext : public GlContext {
 public:
  bool gles() const override { return true; }
  // Asked when first wanted (after the renderer's set-up), not as the context is made: the
  // answer comes from the browser's GPU process, and waiting for it first held back the
  // renderer's programs from going to be compiled.
  const std::string& version() const override {
    if (version_.empty()) version_ = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return version_;
  }
  // The browser shows the frame when the main-loop callback returns; the frame's own work ends
  // here.
  void Present() override { workEnd_ = emscripten_get_now(); }
  mutable std::string version_;
  double workEnd_ = 0;
};

class Html5Window : public Window {
 public:
  Html5Window();
  ~Html5Window() override;

  bool PumpEvents(DeviceInput& input) override;
  bool WaitEvents(DeviceInput& input, int) override { return PumpEvents(input); }
  void Sleep(double) override {}
  bool selfPaced() const override { return false; }
  int drawableWidth() const override { return drawW_; }
  int drawableHeight() const override { return drawH_; }
  int screenWidth() const override { return screenW_; }
  int screenHeight() const override { return screenH_; }
  bool focused() const override { return visible_; }
  double Now() const override { return emscripten_get_now() / 1000.0; }
  GlContext& context() override;

 private:
  static EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* self);
  static EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* self);
  static EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void* self);
  static EM_BOOL OnVisibility(int type, const EmscriptenVisibilityChangeEvent* e, void* self);
  void RefreshSize();
  // CSS pixels relative to the canvas, to screen pixels with the origin at the bottom left.
  Vec2 FromCss(double x, double y) const { return Vec2(float(x * scaleX_), float(screenH_) - float(y * scaleY_)); }

  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
  WebGlContext gl_;
  DeviceInput* input_ = nullptr;  // the pump's input; events arrive between frames
  ResolutionPolicy policy_;
  double frameStart_ = 0;  // when the last frame's pump ran
  int shownChanges_ = 0;   // the policy's changes the page was told of (for the browser test)
  int drawW_ = 0, drawH_ = 0;
  int screenW_ = 0, screenH_ = 0;
  double scaleX_ = 1, scaleY_ = 1;
  bool visible_ = true;
  bool wasVisible_ = true;
};

Html5Window::Html5Window() {
  RefreshSize();
  emscripten_set_touchstart_callback(kCanvas, this, EM_TRUE, OnTouch);
  emscripten_set_touchmove_callback(kCanvas, this, EM_TRUE, OnTouch);
  emscripten_set_touchend_callback(kCanvas, this, EM_TRUE, OnTouch);
  emscripten_set_touchcancel_callback(kCanvas, this, EM_TRUE, OnTouch);
  emscripten_set_mousedown_callback(kCanvas, this, EM_TRUE, OnMouse);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_TRUE, OnMouse);
  emscripten_set_mousemove_callback(kCanvas, this, EM_TRUE, OnMouse);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_TRUE, OnKey);
  emscripten_set_visibilitychange_callback(this, EM_TRUE, OnVisibility);
  EmscriptenVisibilityChangeEvent v;
  if (emscripten_get_visibility_status(&v) == EMSCRIPTEN_RESULT_SUCCESS) visible_ = !v.hidden;
}

// The page has usually made this context already, for its WebGL2 check (the same attributes on
// the same canvas give the same context): then this takes no time.
GlContext& Html5Window::context() {
  if (context_ > 0) return gl_;
  EmscriptenWebGLContextAttributes attrs;
  emscripten_webgl_init_context_attributes(&attrs);
  attrs.majorVersion = 2;
  attrs.minorVersion = 0;
  attrs.depth = EM_TRUE;
  attrs.antialias = EM_FALSE;
  attrs.alpha = EM_FALSE;
  // The renderer keeps to WebGL2's core: asking the browser for every extension it has took a
  // large part of the start.
  attrs.enableExtensionsByDefault = EM_FALSE;
  context_ = emscripten_webgl_create_context(kCanvas, &attrs);
  if (context_ <= 0) throw std::runtime_error("this browser has no WebGL2 (the game draws with WebGL2)");
  emscripten_webgl_make_context_current(context_);
  return gl_;
}

Html5Window::~Html5Window() {
  emscripten_html5_remove_all_event_listeners();
  if (context_ > 0) emscripten_webgl_destroy_context(context_);
}

void Html5Window::RefreshSize() {
  double cssW = 0, cssH = 0;
  emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
  const double ratio = std::clamp(emscripten_get_device_pixel_ratio(), 1.0, kMaxPixelRatio);
  policy_.SetCeiling(ratio);
  screenW_ = std::max(1, int(std::lround(cssW * ratio)));
  screenH_ = std::max(1, int(std::lround(cssH * ratio)));
  const double scale = policy_.scale();
  const int w = std::max(1, int(std::lround(cssW * scale))), h = std::max(1, int(std::lround(cssH * scale)));
  if (w != drawW_ || h != drawH_) {
    emscripten_set_canvas_element_size(kCanvas, w, h);
    drawW_ = w;
    drawH_ = h;
  }
  scaleX_ = cssW > 0 ? double(screenW_) / cssW : 1.0;
  scaleY_ = cssH > 0 ? double(screenH_) / cssH : 1.0;
}

bool Html5Window::PumpEvents(DeviceInput& input) {
  input_ = &input;
  // The last frame: from its pump to this one, and its own work up to its present.
  const double now = emscripten_get_now();
  if (frameStart_ > 0 && visible_ && wasVisible_)
    policy_.AddFrame(now / 1000.0, (now - frameStart_) / 1000.0, std::max(0.0, gl_.workEnd_ - frameStart_) / 1000.0);
  frameStart_ = now;
  RefreshSize();
  if (policy_.changes() != shownChanges_) {
    shownChanges_ = policy_.changes();
    // clang-format off
    EM_ASM({ Module.blazeScale = $0; Module.blazeScaleChanges = $1; }, policy_.scale(), shownChanges_);
    // clang-format on
  }
  if (!visible_ && wasVisible_) input.ReleaseAll();  // no release would come while hidden
  wasVisible_ = visible_;
  return true;
}

EM_BOOL Html5Window::OnTouch(int type, const EmscriptenTouchEvent* e, void* self) {
  auto& w = *static_cast<Html5Window*>(self);
  if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
    // Browsers start audio only from a gesture: resume the page's sound here, inside one.
    // clang-format off
    EM_ASM({ if (Module.blazeResumeAudio) Module.blazeResumeAudio(); });
    // clang-format on
  }
  if (!w.input_) return EM_TRUE;
  for (int i = 0; i < e->numTouches; ++i) {
    const EmscriptenTouchPoint& t = e->touches[i];
    if (!t.isChanged) continue;
    const Vec2 p = w.FromCss(t.targetX, t.targetY);
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART) w.input_->FingerDown(t.identifier, p);
    else if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) w.input_->FingerMove(t.identifier, p);
    else w.input_->FingerUp(t.identifier, p);
  }
  return EM_TRUE;  // no emulated mouse events, no scrolling or zoom
}

EM_BOOL Html5Window::OnMouse(int type, const EmscriptenMouseEvent* e, void* self) {
  auto& w = *static_cast<Html5Window*>(self);
  // clang-format off
  if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) EM_ASM({ if (Module.blazeResumeAudio) Module.blazeResumeAudio(); });
  // clang-format on
  if (!w.input_) return EM_FALSE;
  const Vec2 p = w.FromCss(e->targetX, e->targetY);
  if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) w.input_->MouseMove(p);
  else if (e->button == 0 && type == EMSCRIPTEN_EVENT_MOUSEDOWN) w.input_->PointerDown(p);
  else if (e->button == 0 && type == EMSCRIPTEN_EVENT_MOUSEUP) w.input_->PointerUp(p);
  return EM_TRUE;
}

EM_BOOL Html5Window::OnKey(int, const EmscriptenKeyboardEvent* e, void* self) {
  auto& w = *static_cast<Html5Window*>(self);
  if (!w.input_ || e->repeat) return EM_FALSE;
  const std::string key = e->key;
  if (key.size() == 1 && key[0] >= 'a' && key[0] <= 'z') {
    w.input_->KeyDown(key[0]);
    return EM_TRUE;
  }
  return EM_FALSE;
}

EM_BOOL Html5Window::OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* self) {
  static_cast<Html5Window*>(self)->visible_ = !e->hidden;
  return EM_FALSE;
}

}  // namespace

std::unique_ptr<Window> OpenWindow(const WindowOptions&) { return std::make_unique<Html5Window>(); }

}  // namespace platform
