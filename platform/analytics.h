// The analytics service: progression events appended as JSON lines to "analytics.jsonl" in the
// save folder, one line per event, each a record:
//   {"id": install-seq, "install", "name", "platform": desktop|web, "seq", "session", "status",
//    "time": UTC ISO 8601 with milliseconds, "time_ms": the same in milliseconds since 1970,
//    "version"}
// Lines of older logs hold only name, session, status and time; readers take both.
// `install` is a random id made at the first start and kept in "analytics.install"; `seq` counts
// the install's events from 1 on, across runs, so `id` is unique across installs and runs.
// A line cut off by an earlier crash or full disk is left as it is; the next event starts on a
// line of its own. The log stays within a size cap: when the next event would take it past the
// cap, it becomes "analytics.1.jsonl" (replacing the one before) and a new log begins.
// A failing disk never stops the game: nothing here throws; failed writes are counted.
// The disk never holds up the frame either: an event is handed over with its time, and a writer
// of the log's own (worker.h: a thread on the desktop, the frame's end in the browser) numbers it
// and appends its line.
// With an endpoint set, the log is also the queue of a delivery (analytics_delivery.h) that
// sends the lines the endpoint has not acknowledged yet.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/analytics_delivery.h"
#include "platform/worker.h"

namespace platform {

struct AnalyticsSettings {
  std::string version = "0";  // the game's version, in every record
  DeliverySettings delivery;  // an empty endpoint: nothing is sent
};

class Analytics {
 public:
  enum class Status { Start, Complete, Fail };

  // 1 MiB holds about 3900 records, many hours of play; the folder holds at most twice that.
  static constexpr std::uint64_t kMaxLogBytes = 1 << 20;

  explicit Analytics(std::string folder, std::uint64_t maxLogBytes = kMaxLogBytes, AnalyticsSettings settings = {});
  ~Analytics();  // every event handed over is written first; then the delivery has its last try
  Analytics(const Analytics&) = delete;
  Analytics& operator=(const Analytics&) = delete;

  // Starts a session with a fresh random id and reads (or makes) the install id; later calls do
  // nothing.
  void Initialise();
  // Appends one event. Initialises first when Initialise was not called.
  void Progression(Status status, const std::string& name);
  // Waits until every event handed over has been written or has failed (writes them, where the
  // writer works at the frame's end).
  void Flush();
  // The world calls this at the end of each frame: where the writer has no thread of its own,
  // the events handed over in the frame are written now.
  void AtFrameEnd();

  bool initialised() const { return initialised_; }
  // Events that could not be written, and events written: exact once flushed.
  int failures() const { return failures_; }
  int delivered() const { return delivered_; }
  const std::string& sessionId() const { return sessionId_; }
  const std::string& installId() const { return installId_; }
  // The log file's path.
  std::string path() const;
  // Where the log goes when it is full.
  std::string rotatedPath() const;
  // The delivery, or nothing when no endpoint is set.
  AnalyticsDelivery* delivery() { return delivery_.get(); }
  // Unsent events lost when a full log replaced a rotated copy the endpoint had not taken.
  int dropped() const { return dropped_; }

  static const char* StatusName(Status status);
  // "desktop" or "web": the backend's (platform/desktop, platform/web).
  static const char* PlatformName();

 private:
  // Events waiting for the writer; more at once than a few levels make wait for room.
  static constexpr std::size_t kQueued = 16;
  struct Pending {
    Status status = Status::Start;
    std::string name;  // its buffer kept from use to use
    std::int64_t timeMs = 0;
  };

  void Write(const Pending& event);    // numbers, formats and appends one event
  void Append(std::string_view line);  // the line behind the newline kept for a cut-off one
  void Hand(Status status, const std::string& name, std::int64_t timeMs);
  Worker::Clock::time_point WriteQueued();
  void CountDroppedInRotated();

  std::string folder_;
  std::uint64_t maxLogBytes_;
  AnalyticsSettings settings_;
  std::string path_, rotatedPath_;
  std::string line_;  // the event being written; kept so that events allocate nothing
  std::string sessionId_, installId_;
  bool initialised_ = false;
  std::uint64_t lastSeq_ = 0;  // the writer's; 0 until the logs were read
  bool seqKnown_ = false;
  std::atomic<int> failures_{0};
  std::atomic<int> delivered_{0};
  std::atomic<int> dropped_{0};
  std::mutex rotation_;  // a rotation against the delivery's reading of both files

  std::mutex mutex_;
  std::condition_variable done_;        // the game: the writer took one, or has written them all
  std::array<Pending, kQueued> queue_;  // a ring
  std::size_t head_ = 0, queued_ = 0;
  bool writing_ = false;
  Pending writingEvent_;            // the writer's: the event it writes
  std::unique_ptr<Worker> writer_;  // started with the first event
  std::unique_ptr<AnalyticsDelivery> delivery_;
};

}  // namespace platform
