// Opens a web link outside the game: the desktop's opener, or a new browser tab. The host checks
// the link first (https only); this only launches it.
#pragma once

#include <string>

namespace platform {

// Returns false when the opener could not be started.
bool LaunchLink(const std::string& url);

}  // namespace platform
