#include "platform/window.h"

#include <algorithm>

namespace platform {

// ---- DeviceInput -------------------------------------------------------------------------

void DeviceInput::Sample(std::uint64_t, InputFrame& out) {
  // A press released within the same frame still shows as one frame down; a second press of
  // the same frame is the next frame's.
  const bool pressed = pendingPresses_ > 0;
  out.pointerDown = down_ || pressed;
  out.pressedSinceLast = pressed;
  out.pointer = pos_;
  out.keysDown.assign(keys_.begin(), keys_.end());
  keys_.clear();
  if (pressed) --pendingPresses_;
}

void DeviceInput::PointerDown(Vec2 p) {
  down_ = true;
  // A few taps ahead at most: a stalled frame must not replay a burst of old taps for long.
  pendingPresses_ = std::min(pendingPresses_ + 1, kMaxPendingPresses);
  pos_ = p;
}

void DeviceInput::PointerMove(Vec2 p) { pos_ = p; }

void DeviceInput::PointerUp(Vec2 p) {
  down_ = false;
  pos_ = p;
}

void DeviceInput::FingerDown(std::int64_t id, Vec2 p) {
  if (fingerId_ >= 0) return;
  fingerId_ = id;
  PointerDown(p);
}

void DeviceInput::FingerMove(std::int64_t id, Vec2 p) {
  if (id == fingerId_) PointerMove(p);
}

void DeviceInput::FingerUp(std::int64_t id, Vec2 p) {
  if (id != fingerId_) return;
  fingerId_ = -1;
  PointerUp(p);
}

void DeviceInput::MouseMove(Vec2 p) {
  if (fingerId_ < 0) PointerMove(p);
}

void DeviceInput::KeyDown(int key) { keys_.push_back(key); }

bool DeviceInput::ConsumeKey(int key) {
  auto it = std::find(keys_.begin(), keys_.end(), key);
  if (it == keys_.end()) return false;
  keys_.erase(it);
  return true;
}

void DeviceInput::ReleaseAll() {
  down_ = false;
  pendingPresses_ = 0;
  // No finger-up is promised after focus is lost; a finger kept as the pointer would block
  // every later touch and the mouse.
  fingerId_ = -1;
}

}  // namespace platform
