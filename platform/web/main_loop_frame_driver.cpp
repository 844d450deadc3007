// The browser's frame driver: its main loop calls the frame step once per display frame. The
// first frame comes once the page has found that its canvas draws with WebGL2 (asked now that
// the game is built: in a fresh browser the answer waits for the GPU process's start), at once
// rather than at the next display frame. The page hears when the run has started
// (Module.blazeStarted, after its first frame), when it could not (blazeFailed: the first frame
// could not draw) and when it has ended (blazeRunEnded). Without WebGL2 the page says so and no
// frame runs.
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
  if (!EM_ASM_INT({ return Module.blazeCanvasDraws ? Module.blazeCanvasDraws() : 1; })) return;
  // clang-format on
  if (!run.Frame()) {
    run.Finish();
    ReportStartFailed();
    return;
  }
  // clang-format off
  EM_ASM({ if (Module.blazeStarted) Module.blazeStarted(); });
  // clang-format on
  // The browser's own pace (0: its display frames); main returns and the page lives on.
  emscripten_set_main_loop_arg(Frame, &run, 0, 0);
}

void ReportStartFailed() {
  // clang-format off
  EM_ASM({ if (Module.blazeFailed) Module.blazeFailed(); });
  // clang-format on
}

}  // namespace platform
