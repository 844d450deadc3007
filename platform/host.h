// Host services the game asks of the machine: web links, the debugging pause and releasing
// unused resources. Headless runs record the requests instead of acting on them.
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
  // The debugging pause: headless runs ignore it.
  virtual void RequestDebugPause() { ++debugPauseRequests; }
  // Releases loaded resources that nothing uses any more (started, not awaited).
  virtual void ReleaseUnusedResources() { ++releaseRequests; }

  // Links asked for, in order (for tests and headless runs).
  std::vector<std::string> openedLinks;
  int debugPauseRequests = 0;
  int releaseRequests = 0;
  // When false, OpenLink only records; window runs turn it on.
  bool launchOpener = false;
};

// True for a link that may be opened: https, no spaces or control characters.
bool IsSafeLink(const std::string& url);

}  // namespace platform
