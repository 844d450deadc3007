// Delivery of the analytics log to an endpoint: batches of records as NDJSON (one JSON object a
// line, Content-Type application/x-ndjson) by HTTP POST, from a thread of its own, so that no
// frame ever waits on the network.
//
// The log is the queue. "analytics.cursor" in the save folder holds the highest `seq` that the
// endpoint has acknowledged (or that was set aside); every record above it is unsent, those of
// the rotated copy first. A batch holds at most `batchEvents` records and goes when it is full
// or when its oldest record has waited `batchSeconds` (records left from an earlier run go at
// once). A 2xx answer delivers it; no answer within `timeoutSeconds`, a 5xx, 408 or 429 has it
// sent again after an exponential backoff with jitter; any other answer sets it aside as
// "analytics.rejected-FIRST-LAST.jsonl", says so once and goes on. The queue is bounded by the
// log's cap: a full log that replaces a rotated copy still holding unsent records drops them
// (the oldest), counted and said (analytics.h). Delivery is at least once: a kill between the
// endpoint's answer and the cursor's write sends a batch again, and the store recognises the
// copy by `id`.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace platform {

// Opens a plain file of the save folder for reading: never through a link, never waiting on a FIFO
// planted at its name; -1 for anything but a regular file.
int OpenPlainFileToRead(const std::string& path);

struct DeliverySettings {
  std::string url;             // empty: nothing is sent, the local log is all there is
  int batchEvents = 100;       // N: records in one batch at most
  double batchSeconds = 5;     // T: the longest a record waits for its batch to fill
  double timeoutSeconds = 10;  // one exchange with the endpoint
  double firstBackoff = 1;     // seconds before the first retry; doubles with each failure
  double maxBackoff = 300;
  double drainSeconds = 3;  // at the end of a run: how long to go on sending what is left
};

// The files the delivery reads and the lock that keeps a rotation from happening mid-read.
struct DeliveryFiles {
  std::string folder, log, rotated, cursor;
  std::mutex* rotation = nullptr;
};

class AnalyticsDelivery {
 public:
  AnalyticsDelivery(DeliverySettings settings, DeliveryFiles files);
  ~AnalyticsDelivery();  // stops at once (Finish first for the last try)
  AnalyticsDelivery(const AnalyticsDelivery&) = delete;
  AnalyticsDelivery& operator=(const AnalyticsDelivery&) = delete;

  // New lines are in the log. Never waits on the delivery: a flag and a notification.
  void Notify();
  // Sends what is left for at most drainSeconds, then stops the thread.
  void Finish();
  // Blocks until every record in the logs is acknowledged or set aside, or `seconds` pass; true
  // when nothing is left. For tests and tools.
  bool WaitUntilSent(double seconds);

  // The highest acknowledged seq (the cursor).
  std::uint64_t acknowledged() const { return cursor_; }
  // What has happened, for tests and the end-of-run summary.
  int batchesSent() const { return batchesSent_; }
  int eventsSent() const { return eventsSent_; }
  int retries() const { return retries_; }
  int setAside() const { return setAside_; }
  const std::string& lastSetAsideFile() const { return lastSetAside_; }  // once setAside() > 0
  double lastBackoff() const { return lastBackoff_; }

 private:
  struct Batch {
    std::string body;
    std::uint64_t first = 0, last = 0;
    int count = 0;
    std::int64_t oldestMs = 0;
  };
  void ReadCursor();
  static bool Retryable(int status);
  double NextBackoff();  // the wait before the next try, with jitter
  void Loop();
  void Collect(Batch& batch);
  void CollectFile(const std::string& path, Batch& batch);
  void StoreCursor(std::uint64_t seq);
  void SetAside(const Batch& batch, int status);
  // Waits for `seconds`, a notification or the end; false at the end.
  bool Sleep(double seconds, bool wakeOnNotify);

  DeliverySettings settings_;
  DeliveryFiles files_;
  std::atomic<std::uint64_t> cursor_{0};
  std::atomic<int> batchesSent_{0}, eventsSent_{0}, retries_{0}, setAside_{0};
  std::atomic<double> lastBackoff_{0};
  std::string lastSetAside_;
  std::mt19937 jitter_;

  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  bool notified_ = false, finishing_ = false, empty_ = false, ended_ = false;
  std::atomic<bool> cancel_{false};  // the last try's time is up: an exchange under way gives up
  bool outageTold_ = false;
  double backoff_ = 0;  // the base of the next wait; 0 after a success

 public:
  // The browser's delivery is driven by the page's callbacks (platform/web/page_delivery.cpp).
  void Pump();                // sends the next batch when one is due and none is under way
  void Answered(int status);  // the page's answer to the batch under way
  void Beacon();              // the page is hidden: what is unsent goes in one beacon

 private:
  Batch inFlight_;
  bool posting_ = false, waiting_ = false;
  std::thread thread_;
};

}  // namespace platform
