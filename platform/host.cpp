/*
 * Puts one link check in front of the host-specific opener, so that no host can skip it for a link
 * passed to OpenLink.
 */
#include "platform/host.h"

#include <cstdio>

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
  return OpenCheckedLink(url);
}

}  // namespace platform
