// The host of a window run, on the desktop and in the browser: links go to the target's opener
// (link_opener.h), vibrations to the target's vibration (vibration.h), and the debugging pause
// to the run, which freezes its frame step. Each target links its own opener and vibration.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "platform/host.h"

namespace platform {

class DeviceHost : public Host {
 public:
  // `onDebugPause` runs for each request of the debugging pause.
  explicit DeviceHost(std::function<void()> onDebugPause) : onDebugPause_(std::move(onDebugPause)) {}
  void RequestDebugPause() override;
  // Nothing to do: the runtime keeps no cache of loaded resources to let go.
  void ReleaseUnusedResources() override {}

 protected:
  bool OpenCheckedLink(const std::string& url) override;
  void StartVibrating(int milliseconds) override;

 private:
  std::function<void()> onDebugPause_;
};

}  // namespace platform
