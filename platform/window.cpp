#include "platform/window.h"

#include <algorithm>

namespace platform {

// ---- DeviceInput -------------------------------------------------------------------------

void DeviceInput::Sample(std::uint64_t, InputFrame& out) {
  // A press released within the same frame still shows as one frame down.
  out.pointerDown = down_ || pressedSinceSample_;
  out.pressedSinceLast = pressedSinceSample_;
  out.pointer = pos_;
  out.keysDown.assign(keys_.begin(), keys_.end());
  keys_.clear();
  pressedSinceSample_ = false;
}

void DeviceInput::PointerDown(Vec2 p) {
  down_ = true;
  pressedSinceSample_ = true;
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
  pressedSinceSample_ = false;
  // No finger-up is promised after focus is lost; a finger kept as the pointer would block
  // every later touch and the mouse.
  fingerId_ = -1;
}

}  // namespace platform
