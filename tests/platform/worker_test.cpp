#include "platform/worker.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>

using platform::Worker;
using Clock = Worker::Clock;

namespace {

// Waits (a bounded time, not a measured one) for `done`.
template <class F>
bool Eventually(F done) {
  for (int i = 0; i < 2000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return done();
}

// A job's runs, and the thread each ran on.
struct Runs {
  std::atomic<int> count{0};
  std::atomic<std::thread::id> thread{};
  std::atomic<bool> stopSignalsBlocked{true};
  void Record() {
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    stopSignalsBlocked = stopSignalsBlocked && sigismember(&mask, SIGTERM) == 1 && sigismember(&mask, SIGINT) == 1;
    thread = std::this_thread::get_id();
    ++count;
  }
};

TEST(ThreadWorker, RunsItsJobOffTheCallersThreadWhenWokenAndAgainWhenItIsDue) {
  Runs runs;
  // The second run asks for a third a little later; the third has nothing more to do.
  auto worker = platform::StartThreadWorker([&] {
    runs.Record();
    return runs.count == 2 ? Clock::now() + std::chrono::milliseconds(20) : Worker::kWhenWoken;
  });
  EXPECT_TRUE(worker->ownThread());
  worker->RunIfDue();  // a frame's end: nothing to do for a worker with a thread
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(runs.count, 0) << "ran before it was woken";
  worker->Wake();
  ASSERT_TRUE(Eventually([&] { return runs.count == 1; }));
  worker->Wake();
  EXPECT_TRUE(Eventually([&] { return runs.count == 3; })) << "the run it asked for never came";
  EXPECT_NE(runs.thread.load(), std::this_thread::get_id());
  EXPECT_TRUE(runs.stopSignalsBlocked) << "a stop signal could reach the worker, not the game thread";
  worker->Stop();
  worker->Wake();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(runs.count, 3) << "ran after it was stopped";
}

// A wake while the job runs (its own, or the caller's) is never lost: the job runs again.
TEST(ThreadWorker, AWakeDuringARunRunsTheJobAgain) {
  std::atomic<int> count{0};
  std::atomic<bool> inRun{false}, release{false};
  std::unique_ptr<Worker> worker;
  worker = platform::StartThreadWorker([&] {
    if (++count == 1) {
      inRun = true;
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return Worker::kWhenWoken;
  });
  worker->Wake();
  ASSERT_TRUE(Eventually([&] { return inRun.load(); }));
  worker->Wake();
  release = true;
  EXPECT_TRUE(Eventually([&] { return count == 2; }));
  // Stop waits for a run under way.
  count = 0;
  release = false;
  inRun = false;
  worker->Wake();
  ASSERT_TRUE(Eventually([&] { return inRun.load(); }));
  std::thread stopper([&] { worker->Stop(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  release = true;
  stopper.join();
  EXPECT_EQ(count, 1);
}

TEST(FrameEndWorker, RunsItsJobAtAFramesEndOnlyWhenWokenOrDue) {
  int count = 0;
  Clock::time_point next = Worker::kWhenWoken;
  auto worker = platform::StartFrameEndWorker([&] {
    ++count;
    return next;
  });
  EXPECT_FALSE(worker->ownThread());
  worker->RunIfDue();
  EXPECT_EQ(count, 0) << "ran before it was woken";
  worker->Wake();
  EXPECT_EQ(count, 0) << "a wake runs nothing before the frame's end";
  worker->RunIfDue();
  EXPECT_EQ(count, 1);
  worker->RunIfDue();
  EXPECT_EQ(count, 1) << "ran again unasked";
  // A time already past: the next frame's end runs it; one to come: not before then.
  next = Clock::time_point::min();
  worker->Wake();
  worker->RunIfDue();
  EXPECT_EQ(count, 2);
  next = Clock::now() + std::chrono::hours(1);
  worker->RunIfDue();
  EXPECT_EQ(count, 3);
  worker->RunIfDue();
  EXPECT_EQ(count, 3) << "ran before its time";
  worker->Wake();
  worker->Stop();
  worker->RunIfDue();
  EXPECT_EQ(count, 3) << "ran after it was stopped";
}

}  // namespace
