// The target's vibration: the browser's navigator.vibrate; the desktop has none. The host checks
// the request first (a positive length, and only while the game's sound is on); this only
// starts it.
#pragma once

namespace platform {

// Starts one vibration of `milliseconds`, or does nothing where the device has none.
void StartVibration(int milliseconds);

}  // namespace platform
