// The frame driver: what calls a window run's frame step. The desktop's is a loop of its own;
// the browser's is its main loop, which calls the step once per display frame and lets the page
// live on between them.
#pragma once

namespace platform {

// A run the driver drives: one frame step at a time, then its end.
class DrivenRun {
 public:
  // One frame; false once the run is over.
  virtual bool Frame() = 0;
  // Runs once, after the last frame.
  virtual void Finish() = 0;

 protected:
  ~DrivenRun() = default;
};

// Calls `run`'s Frame until it returns false, then its Finish.
// Desktop: in a loop of its own; returns once the run has finished.
// Browser: tells the page the run started, hands it to the browser's main loop and returns at
// once (`run` must live for the page's life); once it has finished the page is told it ended.
void DriveFrames(DrivenRun& run);

// Tells the host that the run could not start (it has said why): the browser's page says so,
// whether the entry failed, the first frame could not draw, or a start that came after the entry
// had returned failed. The desktop, whose entry returns its status, has nothing to tell.
void ReportStartFailed();

}  // namespace platform
