// The browser's frame driver: its main loop calls the frame step once per display frame; the
// page hears when the run starts (Module.blazeStarted) and when it has ended (blazeRunEnded).
#include <emscripten.h>

#include "platform/frame_driver.h"

namespace platform {

namespace {

void Frame(void* arg) {
  DrivenRun& run = *static_cast<DrivenRun*>(arg);
  if (!run.Frame()) {
    run.Finish();
    emscripten_cancel_main_loop();
    // clang-format off
    EM_ASM({ if (Module.blazeRunEnded) Module.blazeRunEnded(); });
    // clang-format on
  }
}

}  // namespace

void DriveFrames(DrivenRun& run) {
  // clang-format off
  EM_ASM({ if (Module.blazeStarted) Module.blazeStarted(); });
  // clang-format on
  // The browser's own pace (0: its display frames); main returns at once and the page lives on.
  emscripten_set_main_loop_arg(Frame, &run, 0, 0);
}

}  // namespace platform
