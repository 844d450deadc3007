// Input sampled once per frame (frame step 3) from a source: a device, a script or a bot.
//
// Primary pointer: the left mouse button or the first finger. Positions are screen pixels with
// the origin at the bottom left.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "platform/math.h"

namespace platform {

// The widest screen side, in pixels, that input is read for, and how far beyond the screen a
// pointer's position may lie (a drag may leave the window): what scripts and recordings give
// outside these is refused.
inline constexpr int kMostScreenSide = 16384;
inline constexpr float kMostPointerCoordinate = 65536.0f;

struct InputFrame {
  bool pointerDown = false;   // the primary pointer is down at this frame
  Vec2 pointer{0, 0};         // its position
  std::vector<int> keysDown;  // keys that went down this frame (lower-case ASCII for letters)
  // The pointer went down since the previous frame. A source that sees events sets it, so that
  // a release and a new press between two frames (quick taps on a slow device) is still a press.
  bool pressedSinceLast = false;
};

// Feeds one frame of raw input; the device, a script and the autoplay bot implement it.
class InputSource {
 public:
  virtual ~InputSource() = default;
  virtual void Sample(std::uint64_t frame, InputFrame& out) = 0;
};

// The source of a world that has none of its own (tests, a run before its device, script or
// bot is attached): the pointer stays up where it was and no key goes down.
class NoInput : public InputSource {
 public:
  void Sample(std::uint64_t frame, InputFrame& out) override;
};

// A pointer script for headless runs. One command per line, '#' starts a comment:
//   hold X Y N          pointer down at (X, Y) for N frames (X, Y within +-kMostPointerCoordinate)
//   drag X0 Y0 X1 Y1 N  pointer down, moving linearly from (X0, Y0) to (X1, Y1) over N frames
//   up N                pointer up for N frames
//   key K               key K goes down in the next frame (no time passes)
// After the last command the pointer stays up. A script holds at most kMaxScriptFrames frames
// in all, so that a mistyped count cannot exhaust memory.
class ScriptedInput : public InputSource {
 public:
  static constexpr std::size_t kMaxScriptFrames = 4 * 60 * 60 * 60;  // 4 hours at 60 frames a second

  // Parses a script; throws std::runtime_error naming `source` and the line on a bad command.
  static ScriptedInput Parse(std::istream& in, const std::string& source);
  void Sample(std::uint64_t frame, InputFrame& out) override;
  void AppendFrame(bool down, Vec2 pos, std::vector<int> keys = {});
  std::size_t length() const { return frames_.size(); }

 private:
  std::vector<InputFrame> frames_;
  std::size_t next_ = 0;
};

class Input {
 public:
  // Step 3: reads this frame from the source and derives pressed and released. A press is a
  // frame down after a frame up, or a frame whose source saw a new press while it stayed down.
  void Sample(std::uint64_t frame);
  Input();
  // The source from the next frame on; nullptr: none of its own (NoInput).
  void SetSource(InputSource* source);
  InputSource& source() const { return *source_; }

  // What the game reads: nothing of a press that a screen control captured.
  bool pointerPressed() const { return pressed_ && !captured_; }
  bool pointerHeld() const { return held_ && !captured_; }
  bool pointerReleased() const { return released_ && !captured_; }
  // The pointer as sampled, captured or not: what the UI reads.
  bool rawPointerPressed() const { return pressed_; }
  bool rawPointerReleased() const { return released_; }
  // The current press belongs to a screen control (the UI calls it at the press): the game reads
  // the pointer as up until that press is released, release included. A new press ends it.
  void CapturePointer() { captured_ = held_; }
  bool pointerCaptured() const { return captured_; }
  Vec2 pointerPosition() const { return frame_.pointer; }
  bool KeyDown(int key) const;

  int screenWidth() const { return screenWidth_; }
  int screenHeight() const { return screenHeight_; }
  void SetScreenSize(int w, int h) {
    screenWidth_ = w;
    screenHeight_ = h;
  }

 private:
  InputSource* source_;  // never null
  InputFrame frame_;
  bool prevDown_ = false;
  bool pressed_ = false, held_ = false, released_ = false;
  bool captured_ = false;
  int screenWidth_ = 1080;
  int screenHeight_ = 1920;
};

}  // namespace platform
