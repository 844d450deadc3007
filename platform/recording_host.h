// The host of headless runs and tests: it keeps a record of what the game asked and acts on
// nothing (no opener is started, nothing vibrates, the debugging pause is ignored).
#pragma once

#include <string>
#include <vector>

#include "platform/host.h"

namespace platform {

class RecordingHost : public Host {
 public:
  void RequestDebugPause() override { ++debugPauseRequests; }
  void ReleaseUnusedResources() override { ++releaseRequests; }

  // Links opened (those that passed the check), in order.
  std::vector<std::string> openedLinks;
  // Vibrations asked for, and the length of the last one in milliseconds (counted, not listed:
  // they come while a level runs, where nothing allocates).
  int vibrationRequests = 0;
  int lastVibrationMs = 0;
  int debugPauseRequests = 0;
  int releaseRequests = 0;

 protected:
  bool OpenCheckedLink(const std::string& url) override {
    openedLinks.push_back(url);
    return true;
  }
  void StartVibrating(int milliseconds) override {
    ++vibrationRequests;
    lastVibrationMs = milliseconds;
  }
};

}  // namespace platform
