// The browser's worker: no threads, so the job runs at the end of a frame, on the game's thread,
// when it was woken or its time has come.
#include "platform/worker.h"

namespace platform {

namespace {

class FrameEndWorker final : public Worker {
 public:
  explicit FrameEndWorker(Job job) : job_(std::move(job)) {}

  void Wake() override { woken_ = true; }
  void RunIfDue() override {
    if (stopped_ || (!woken_ && Clock::now() < next_)) return;
    woken_ = false;
    next_ = job_();
  }
  void Stop() override { stopped_ = true; }
  bool ownThread() const override { return false; }

 private:
  Job job_;
  Clock::time_point next_ = kWhenWoken;
  bool woken_ = false, stopped_ = false;
};

}  // namespace

std::unique_ptr<Worker> StartWorker(Worker::Job job) { return std::make_unique<FrameEndWorker>(std::move(job)); }

}  // namespace platform
