// The desktop's side of the analytics delivery: a thread of its own that posts each batch with
// the desktop's HTTP client and sleeps while there is nothing to send.
#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/analytics_delivery.h"
#include "platform/http_post.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// Wall-clock time, since it is compared with the records' own timestamps; the waits use the steady
// clock instead.
std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

AnalyticsDelivery::AnalyticsDelivery(DeliverySettings settings, DeliveryFiles files)
    : settings_(std::move(settings)), files_(std::move(files)), jitter_(std::random_device{}()) {
  // Read before the thread starts, so Loop's first Collect already has its place in the log.
  ReadCursor();
  thread_ = std::thread([this] { Loop(); });
}

AnalyticsDelivery::~AnalyticsDelivery() {
  {
    std::lock_guard lock(mutex_);
    finishing_ = true;
  }
  // Set at once, with no drain time as in Finish; the post in flight is given this flag.
  cancel_ = true;
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void AnalyticsDelivery::Notify() {
  {
    std::lock_guard lock(mutex_);
    notified_ = true;
    empty_ = false;
  }
  wake_.notify_all();
}

void AnalyticsDelivery::Finish() {
  const auto end = Clock::now() + std::chrono::duration<double>(settings_.drainSeconds);
  std::unique_lock lock(mutex_);
  finishing_ = true;
  wake_.notify_all();
  if (!idle_.wait_until(lock, end, [this] { return ended_; })) cancel_ = true;
  // Released before the join: Loop needs the mutex to leave.
  lock.unlock();
  if (thread_.joinable()) thread_.join();
}

bool AnalyticsDelivery::WaitUntilSent(double seconds) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  std::unique_lock lock(mutex_);
  // A pending notification means unread events, so an old empty_ does not count; a loop that ended
  // with events left gives false.
  return idle_.wait_until(lock, end, [this] { return (empty_ && !notified_) || ended_; }) && empty_;
}

bool AnalyticsDelivery::Sleep(double seconds, bool wakeOnNotify) {
  std::unique_lock lock(mutex_);
  wake_.wait_for(lock, std::chrono::duration<double>(seconds),
                 [&] { return finishing_ || (wakeOnNotify && notified_); });
  // Used up here; a backoff sleep leaves it set.
  if (wakeOnNotify) notified_ = false;
  return !finishing_;
}

void AnalyticsDelivery::Loop() {
  Batch batch;
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      // Cleared before Collect: a Notify that arrives while it reads is then still seen below, and
      // the loop collects again instead of sleeping on new events.
      notified_ = false;
    }
    Collect(batch);
    if (batch.count == 0) {
      std::unique_lock lock(mutex_);
      if (!notified_) {
        empty_ = true;
        idle_.notify_all();
        if (finishing_) break;
        wake_.wait(lock, [this] { return notified_ || finishing_; });
      }
      continue;
    }
    bool finishing;
    {
      std::lock_guard lock(mutex_);
      finishing = finishing_;
    }
    // With batchSeconds 30 and an oldest record 12 s old, the wait is 18 s. Finishing skips this,
    // so a partial batch goes at once.
    if (!finishing && batch.count < settings_.batchEvents) {
      // Not full yet: it goes when its oldest record has waited long enough, or fills first.
      const double wait = settings_.batchSeconds - double(NowMs() - batch.oldestMs) / 1000.0;
      if (wait > 0) {
        // The cap matters when the wall clock was set back: a record dated in the future would
        // otherwise stretch the wait beyond batchSeconds.
        Sleep(std::min(wait, settings_.batchSeconds), true);
        continue;
      }
    }
    const HttpAnswer answer =
        HttpPost(settings_.url, batch.body, "application/x-ndjson", settings_.timeoutSeconds, &cancel_);
    if (answer.status >= 200 && answer.status < 300) {
      // Moved only after a 2xx answer, so a batch that failed is collected again.
      StoreCursor(batch.last);
      ++batchesSent_;
      eventsSent_ += batch.count;
      backoff_ = 0;
      if (outageTold_) std::fprintf(stderr, "blazerun: analytics endpoint answers again; delivery goes on\n");
      outageTold_ = false;
      continue;
    }
    if (Retryable(answer.status)) {
      ++retries_;
      const double wait = NextBackoff();
      if (!outageTold_) {
        std::fprintf(stderr, "blazerun: analytics endpoint %s: %s; events stay in the log and are sent later\n",
                     EndpointForMessages(settings_.url).c_str(),
                     answer.status ? ("HTTP " + std::to_string(answer.status)).c_str() : answer.error.c_str());
        outageTold_ = true;
      }
      // New events do not cut the backoff short; only finishing does.
      if (!Sleep(wait, false)) break;  // the end of the run: what is left goes next time
      continue;
    }
    // An answer not worth retrying: the cursor passes the batch, so it cannot hold up later ones.
    SetAside(batch, answer.status);
    StoreCursor(batch.last);
  }
  std::lock_guard lock(mutex_);
  ended_ = true;
  idle_.notify_all();
}

}  // namespace platform
