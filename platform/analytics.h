// The analytics service: progression events appended as JSON lines to "analytics.jsonl" in the
// save folder, one line per event: {"time": UTC ISO 8601, "session": id, "status", "name"}.
// A line cut off by an earlier crash or full disk is left as it is; the next event starts on a
// line of its own. The log stays within a size cap: when the next event would take it past the
// cap, it becomes "analytics.1.jsonl" (replacing the one before) and a new log begins.
// A failing disk never stops the game: nothing here throws; failed writes are counted.
// The disk never holds up the frame either: an event's line is made at once, with the time of
// the event, and a writer thread of the log's own appends it (where there are no threads, the
// browser build, it is appended at once).
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace platform {

class Analytics {
 public:
  enum class Status { Start, Complete, Fail };

  // 1 MiB holds about 9000 events, many hours of play; the folder holds at most twice that.
  static constexpr std::uint64_t kMaxLogBytes = 1 << 20;

  explicit Analytics(std::string folder, std::uint64_t maxLogBytes = kMaxLogBytes);
  ~Analytics();  // every event handed over is written first
  Analytics(const Analytics&) = delete;
  Analytics& operator=(const Analytics&) = delete;

  // Starts a session with a fresh random id; later calls do nothing.
  void Initialise();
  // Appends one event. Initialises first when Initialise was not called.
  void Progression(Status status, const std::string& name);
  // Waits until every event handed over has been written or has failed.
  void Flush();

  bool initialised() const { return initialised_; }
  // Events that could not be written, and events written: exact once flushed.
  int failures() const { return failures_; }
  int delivered() const { return delivered_; }
  const std::string& sessionId() const { return sessionId_; }
  // The log file's path.
  std::string path() const;
  // Where the log goes when it is full.
  std::string rotatedPath() const;

  static const char* StatusName(Status status);

 private:
  // Events waiting for the writer; more at once than a few levels make wait for room.
  static constexpr std::size_t kQueued = 16;

  void Append(std::string_view line);  // the line behind the newline kept for a cut-off one
  void Hand(const std::string& line);
  void WriterLoop();

  std::string folder_;
  std::uint64_t maxLogBytes_;
  std::string path_, rotatedPath_;
  std::string line_;  // the event being written; kept so that events allocate nothing
  std::string sessionId_;
  bool initialised_ = false;
  std::atomic<int> failures_{0};
  std::atomic<int> delivered_{0};

  std::mutex mutex_;
  std::condition_variable wake_;  // the writer: an event waits, or the end
  std::condition_variable done_;  // the game: the writer took one, or has written them all
  std::array<std::string, kQueued> queue_;  // a ring, each line's buffer kept from use to use
  std::size_t head_ = 0, queued_ = 0;
  bool writing_ = false, stopping_ = false;
  std::thread writer_;  // started with the first event
};

}  // namespace platform
