// A headless run of the whole game: the scene, the frame loop at a fixed frame time, and the
// autoplay bot (or a pointer script). Prints one line per level played and a summary.
#pragma once

#include <iosfwd>

#include "app/modes/options.h"

namespace app {

// Returns the process exit code: 0 when the run went through, non-zero when it could not start
// or a level never ended.
int RunHeadless(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace app
