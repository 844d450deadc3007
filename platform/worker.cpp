#include "platform/worker.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/stop_signal.h"

namespace platform {

namespace {

// A thread of its own, started without the stop signals (they reach the game's thread), asleep
// until its job is due or it is woken.
class ThreadWorker final : public Worker {
 public:
  explicit ThreadWorker(Job job) : job_(std::move(job)) {
    thread_ = StopSignal::StartThread([this] { Loop(); });
  }
  ~ThreadWorker() override { Stop(); }

  void Wake() override {
    {
      std::lock_guard lock(mutex_);
      woken_ = true;
    }
    wake_.notify_one();
  }
  void RunIfDue() override {}
  void Stop() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
  }
  bool ownThread() const override { return true; }

 private:
  void Loop() {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return woken_ || stopping_; });
    while (!stopping_) {
      woken_ = false;  // a wake from here on runs the job again
      lock.unlock();
      const Clock::time_point next = job_();
      lock.lock();
      if (next == kWhenWoken) wake_.wait(lock, [this] { return woken_ || stopping_; });
      else wake_.wait_until(lock, next, [this] { return woken_ || stopping_; });
    }
  }

  Job job_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool woken_ = false, stopping_ = false;
  std::thread thread_;
};

// No thread: the job runs at the end of a frame, on the game's thread, when it was woken or its
// time has come.
class FrameEndWorker final : public Worker {
 public:
  explicit FrameEndWorker(Job job) : job_(std::move(job)) {}

  void Wake() override { woken_ = true; }
  void RunIfDue() override {
    // The clock only when a time is set: in the browser each reading is a call out to JavaScript.
    if (stopped_ || (!woken_ && (next_ == kWhenWoken || Clock::now() < next_))) return;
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

std::unique_ptr<Worker> StartThreadWorker(Worker::Job job) { return std::make_unique<ThreadWorker>(std::move(job)); }

std::unique_ptr<Worker> StartFrameEndWorker(Worker::Job job) {
  return std::make_unique<FrameEndWorker>(std::move(job));
}

}  // namespace platform
