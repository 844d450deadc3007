// Host services the game asks of the machine: web links, vibration, the debugging pause and
// releasing unused resources. Headless runs record the requests instead of acting on them.
#pragma once

#include <string>
#include <vector>

namespace platform {

class Host {
 public:
  virtual ~Host() = default;
  // Opens an https:// link with the target's opener (the desktop's, as a single argument and
  // never through a shell; in the browser a new tab). Any other link is refused (returns false).
  virtual bool OpenLink(const std::string& url);
  // A short vibration (a knock-back, the boss's defeat) where the device has one: the browser's
  // navigator.vibrate; the desktop has none. The sound switch turns vibration off too: the game
  // asks only while its sound setting is on. A length of 0 or less asks for nothing.
  virtual void Vibrate(int milliseconds);
  // The debugging pause: headless runs ignore it.
  virtual void RequestDebugPause() { ++debugPauseRequests; }
  // Releases loaded resources that nothing uses any more (started, not awaited).
  virtual void ReleaseUnusedResources() { ++releaseRequests; }

  // Links asked for, in order (for tests and headless runs).
  std::vector<std::string> openedLinks;
  // Vibrations asked for, and the length of the last one in milliseconds (counted, not listed:
  // they come while a level runs, where nothing allocates).
  int vibrationRequests = 0;
  int lastVibrationMs = 0;
  int debugPauseRequests = 0;
  int releaseRequests = 0;
  // When false, OpenLink only records; window runs turn it on.
  bool launchOpener = false;
};

// True for a link that may be opened: https, no spaces or control characters.
bool IsSafeLink(const std::string& url);

// The target's vibration backend: starts one vibration, or does nothing where there is none.
void StartVibration(int milliseconds);

}  // namespace platform
