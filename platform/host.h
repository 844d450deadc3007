// Host services the game asks of the machine: web links, vibration, the debugging pause and
// releasing unused resources. An interface with two kinds behind it: a window run's host acts on
// the requests (device_host.h, on the desktop and in the browser); headless runs and tests keep a
// record of them and act on none (recording_host.h).
#pragma once

#include <string>

namespace platform {

class Host {
 public:
  virtual ~Host() = default;
  // Opens an https:// link with the host's opener (a window run's: the desktop's, as a single
  // argument and never through a shell; in the browser a new tab). Any other link is refused
  // with a message (returns false) whatever the host: the check is made here, before it.
  bool OpenLink(const std::string& url);
  // A short vibration (a knock-back, the boss's defeat) where the device has one: the browser's
  // navigator.vibrate; the desktop has none. The sound switch turns vibration off too: the game
  // asks only while its sound setting is on. A length of 0 or less asks for nothing.
  void Vibrate(int milliseconds) {
    if (milliseconds > 0) StartVibrating(milliseconds);
  }
  // The debugging pause: a window run freezes its frame step; headless runs ignore it.
  virtual void RequestDebugPause() = 0;
  // Releases loaded resources that nothing uses any more (started, not awaited).
  virtual void ReleaseUnusedResources() = 0;

 protected:
  // A link that passed the check; false when the opener could not be started.
  virtual bool OpenCheckedLink(const std::string& url) = 0;
  // A vibration of a positive length.
  virtual void StartVibrating(int milliseconds) = 0;
};

// True for a link that may be opened: https, no spaces or control characters.
bool IsSafeLink(const std::string& url);

}  // namespace platform
