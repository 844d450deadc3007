/*
 * Passes a run's requests on: links and vibrations to the target's functions, pauses to the
 * callback, if one is set.
 */
#include "platform/device_host.h"

#include "platform/link_opener.h"
#include "platform/vibration.h"

namespace platform {

void DeviceHost::RequestDebugPause() {
  if (onDebugPause_) onDebugPause_();
}

bool DeviceHost::OpenCheckedLink(const std::string& url) { return LaunchLink(url); }

void DeviceHost::StartVibrating(int milliseconds) { StartVibration(milliseconds); }

}  // namespace platform
