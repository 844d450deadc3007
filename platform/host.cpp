#include "platform/host.h"

#include <cstdio>

#include "platform/link_opener.h"

namespace platform {

bool IsSafeLink(const std::string& url) {
  if (url.rfind("https://", 0) != 0 || url.size() <= 8) return false;
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return false;
  return true;
}

bool Host::OpenLink(const std::string& url) {
  if (!IsSafeLink(url)) {
    std::fprintf(stderr, "blazerun: refused to open link \"%s\": only https links are opened\n", url.c_str());
    return false;
  }
  openedLinks.push_back(url);
  if (!launchOpener) return true;
  return LaunchLink(url);
}

void Host::Vibrate(int milliseconds) {
  if (milliseconds <= 0) return;
  ++vibrationRequests;
  lastVibrationMs = milliseconds;
  // No switch as for links: the desktop's backend does nothing, and the browser has only window
  // runs.
  StartVibration(milliseconds);
}

}  // namespace platform
