// Work that runs off the frame: a job that does what is due and says when it is due next. On the
// desktop it runs on a thread of the worker's own, which sleeps until then or until woken; in the
// browser, which has no threads, it runs at the end of a frame (RunIfDue), on the game's thread.
// Which of the two StartWorker makes is the backend's (platform/desktop/worker_backend.cpp,
// platform/web/worker_backend.cpp).
//
// Nothing here waits on the job: Wake sets a flag under a lock of the worker's own, which the
// worker holds only to look at that flag, never while the job runs.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace platform {

class Worker {
 public:
  using Clock = std::chrono::steady_clock;
  // When the job has nothing to do until it is woken.
  static constexpr Clock::time_point kWhenWoken = Clock::time_point::max();
  // Does what is due and returns when it is next due: a time (one already past has it run again
  // at once, or at the next frame's end), or kWhenWoken.
  using Job = std::function<Clock::time_point()>;

  virtual ~Worker() = default;  // stops it (see Stop)

  // Has the job run again as soon as it can, whatever it said. Never waits; may be called from
  // the job itself.
  virtual void Wake() = 0;
  // The end of a frame: where the job has no thread of its own, runs it once when it was woken or
  // its time has come; does nothing where it has a thread.
  virtual void RunIfDue() = 0;
  // Waits for a run under way; the job is never called again. What is left, its owner does on
  // its own thread.
  virtual void Stop() = 0;
  // True when the job runs on a thread of its own: a caller may then wait for what it does. When
  // false, a caller that cannot wait for the next frame's end does the work itself.
  virtual bool ownThread() const = 0;
};

// True where work off the frame has threads (the desktop); false in the browser, whose work
// runs at a frame's end.
bool WorkersHaveThreads();
// A started worker for `job`, of the target's kind (its first run comes when woken). The job must
// not throw.
std::unique_ptr<Worker> StartWorker(Worker::Job job);
// The two kinds, for the backends to choose from (and for their tests).
std::unique_ptr<Worker> StartThreadWorker(Worker::Job job);
std::unique_ptr<Worker> StartFrameEndWorker(Worker::Job job);

}  // namespace platform
