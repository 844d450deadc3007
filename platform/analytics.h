// The analytics service: progression events appended as JSON lines to "analytics.jsonl" in the
// save folder, one line per event: {"time": UTC ISO 8601, "session": id, "status", "name"}.
// A line cut off by an earlier crash or full disk is left as it is; the next event starts on a
// line of its own. The log stays within a size cap: when the next event would take it past the
// cap, it becomes "analytics.1.jsonl" (replacing the one before) and a new log begins.
// A failing disk never stops the game: nothing here throws; failed writes are counted.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

class Analytics {
 public:
  enum class Status { Start, Complete, Fail };

  // 1 MiB holds about 9000 events, many hours of play; the folder holds at most twice that.
  static constexpr std::uint64_t kMaxLogBytes = 1 << 20;

  explicit Analytics(std::string folder, std::uint64_t maxLogBytes = kMaxLogBytes);

  // Starts a session with a fresh random id; later calls do nothing.
  void Initialise();
  // Appends one event. Initialises first when Initialise was not called.
  void Progression(Status status, const std::string& name);

  bool initialised() const { return initialised_; }
  // Events that could not be written.
  int failures() const { return failures_; }
  // Events written.
  int delivered() const { return delivered_; }
  const std::string& sessionId() const { return sessionId_; }
  // The log file's path.
  std::string path() const;
  // Where the log goes when it is full.
  std::string rotatedPath() const;

  static const char* StatusName(Status status);

 private:
  std::string folder_;
  std::uint64_t maxLogBytes_;
  std::string path_, rotatedPath_;
  std::string line_;  // the event being written; kept so that events allocate nothing
  std::string sessionId_;
  bool initialised_ = false;
  int failures_ = 0;
  int delivered_ = 0;
};

}  // namespace platform
