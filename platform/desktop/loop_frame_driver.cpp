// The desktop's frame driver: a loop of its own. Each frame paces itself (vsync, or the run's own
// sleep where there is none).
#include "platform/frame_driver.h"

namespace platform {

void DriveFrames(DrivenRun& run) {
  while (run.Frame()) {
  }
  run.Finish();
}

void ReportStartFailed() {}

}  // namespace platform
