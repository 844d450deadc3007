// The desktop run: the game scene in an SDL window, drawn every frame, sound through the audio
// device, the pointer from the mouse or touch screen.
#pragma once

#include <iosfwd>

#include "app/options.h"

namespace app {

// Returns the process exit code: 0 when the window was closed, non-zero when it could not open.
int RunWindowed(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace app
