// The desktop window: SDL2 with an OpenGL 3.3 core context, its event pump and the device input.
//
// Implements:
//   - Window: portrait 540 x 960 by default, resizable, F11 toggles full screen, vsync on;
//     refuses to start when SDL has no real display (SDL would fall back to its invisible
//     "offscreen" driver without a word)
//   - the event pump: quit, focus (the game pauses while the window has no focus), size changes,
//     the primary pointer (left mouse button, or the first finger: touch positions are scaled
//     to window pixels), keys
//   - DeviceInput: an InputSource fed by the pump; positions in drawable pixels, origin at the
//     bottom left; letter keys as lower-case ASCII, F11 as kKeyF11
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
  bool pressedSinceSample_ = false;  // a press and release within one frame still counts once
  Vec2 pos_{0, 0};
  std::int64_t fingerId_ = -1;  // the finger that is the pointer, while it is down
  std::vector<int> keys_;  // went down since the last Sample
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
  // Opens the window and makes its GL context current. Throws std::runtime_error with the
  // reason (no display, no GL 3.3 core).
  explicit Window(const WindowOptions& options = {});
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  ~Window();

  // Handles every pending event; feeds `input`. Returns false once the window was closed.
  bool PumpEvents(DeviceInput& input);
  // Waits up to `ms` milliseconds for an event (used while paused), then pumps.
  bool WaitEvents(DeviceInput& input, int ms);
  void SwapBuffers();
  // Sleeps the calling thread (at millisecond grain).
  static void Sleep(double seconds);
  void ToggleFullscreen();

  // Drawable size in pixels (differs from the window size on high-density screens).
  int drawableWidth() const { return drawW_; }
  int drawableHeight() const { return drawH_; }
  bool focused() const { return focused_; }
  // Seconds since an arbitrary start, from the high-resolution counter.
  double Now() const;
  const std::string& glVersion() const { return glVersion_; }

 private:
  bool Handle(const void* event, DeviceInput& input);
  void RefreshSize();

  void* window_ = nullptr;   // SDL_Window
  void* context_ = nullptr;  // SDL_GLContext
  int drawW_ = 0, drawH_ = 0;
  bool focused_ = true;
  bool open_ = true;
  std::string glVersion_;
};

}  // namespace platform
