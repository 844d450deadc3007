// A window with its GL context, its event pump and the device input: the desktop's SDL2 window
// (OpenGL 3.3 core) or the browser's canvas (WebGL2, html5.h events). Each target links its own
// OpenWindow.
//
// Implements:
//   - DeviceInput: an InputSource fed by the pump; positions in drawable pixels, origin at the
//     bottom left; letter keys as lower-case ASCII, F11 as kKeyF11. The first finger down is
//     the pointer (a second finger changes nothing), else the left mouse button
//   - Window: the pump (closed, focus or visibility: the game pauses while it is away, size
//     changes), the drawable size, the clock, and the context the renderer draws with
// Desktop: portrait 540 x 960 by default, resizable, F11 toggles full screen, vsync on; refuses
// to start when SDL has no real display (SDL would fall back to its invisible "offscreen"
// driver without a word); touch positions are scaled to window pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gl_context.h"
#include "platform/input.h"

namespace platform {

// Key code for F11 in InputFrame::keysDown (letters use lower-case ASCII).
constexpr int kKeyF11 = 0x10000 + 11;

class DeviceInput : public InputSource {
 public:
  void Sample(std::uint64_t frame, InputFrame& out) override;

  // Fed by the window's event pump: the mouse, and fingers by id. The first finger down is the
  // pointer until it lifts; the mouse's motion is ignored meanwhile.
  void PointerDown(Vec2 p);
  void PointerMove(Vec2 p);
  void PointerUp(Vec2 p);
  void FingerDown(std::int64_t id, Vec2 p);
  void FingerMove(std::int64_t id, Vec2 p);
  void FingerUp(std::int64_t id, Vec2 p);
  void MouseMove(Vec2 p);
  void KeyDown(int key);
  // Takes `key` out of the keys waiting for the next Sample; true when it was there (the
  // debugging pause watches for its key while the game does not sample).
  bool ConsumeKey(int key);
  // Drops a held pointer and finger (focus lost: no release would come).
  void ReleaseAll();

 private:
  bool down_ = false;
  // Presses not yet given to a frame. A press and release within one frame still counts, and
  // taps that come faster than the frames (two in one slow frame) are handed out one a frame.
  static constexpr int kMaxPendingPresses = 4;
  int pendingPresses_ = 0;
  Vec2 pos_{0, 0};
  std::int64_t fingerId_ = -1;  // the finger that is the pointer, while it is down
  std::vector<int> keys_;       // went down since the last Sample
};

struct WindowOptions {
  std::string title = "Blaze Run";
  int width = 540;
  int height = 960;
  bool fullscreen = false;
  bool vsync = true;
};

class Window {
 public:
  virtual ~Window() = default;

  // Handles every pending event; feeds `input`. Returns false once the window was closed.
  virtual bool PumpEvents(DeviceInput& input) = 0;
  // Waits up to `ms` milliseconds for an event (used while paused), then pumps. Targets whose
  // frames are paced by the host (the browser) do not wait.
  virtual bool WaitEvents(DeviceInput& input, int ms) = 0;
  // Sleeps the calling thread (at millisecond grain); nothing where the host paces frames.
  virtual void Sleep(double seconds) = 0;
  // True where nothing paces frames but the game's own sleep (a desktop without vsync may spin).
  virtual bool selfPaced() const = 0;

  // Drawable size in pixels (differs from the window size on high-density screens).
  virtual int drawableWidth() const = 0;
  virtual int drawableHeight() const = 0;
  // The screen the game lays out on and reads the pointer in, in pixels: the drawable size,
  // except where the drawing buffer is scaled for speed (the browser), where it stays put while
  // the buffer's size changes (a pointer held across a change must not jump).
  virtual int screenWidth() const { return drawableWidth(); }
  virtual int screenHeight() const { return drawableHeight(); }
  // False while the window has no focus or the page is hidden.
  virtual bool focused() const = 0;
  // Seconds since an arbitrary start, from the high-resolution counter.
  virtual double Now() const = 0;
  // The window's GL context (current from the start); Present shows a drawn frame.
  virtual GlContext& context() = 0;
};

// Opens the target's window and makes its GL context current. Throws std::runtime_error with
// the reason (no display, no GL 3.3 core, no WebGL2).
std::unique_ptr<Window> OpenWindow(const WindowOptions& options = {});

}  // namespace platform
