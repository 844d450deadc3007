// An offscreen run: the game scene on the headless frame loop (bot or pointer script) for N
// frames, the last one rendered through EGL into a framebuffer and written as a PNG.
#pragma once

#include <iosfwd>

#include "app/modes/options.h"

namespace app {

// Size of the offscreen frame (the window's default portrait size).
constexpr int kScreenshotWidth = 540;
constexpr int kScreenshotHeight = 960;

// Returns the process exit code: 0 when the PNG was written, 1 when it cannot be, 2 when nothing
// can be rendered or the game cannot start; prints the draw-call count of the rendered frame to
// `out`, errors to `err`.
int RunScreenshot(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace app
