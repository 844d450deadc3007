/*
 * Answers two questions about the desktop: whether an X11 or Wayland display is named in the
 * environment, and whether events go through a page.
 */
#include <cstdlib>

#include "platform/target.h"

namespace platform {

bool HasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

bool EventsGoThroughPage() { return false; }

}  // namespace platform
