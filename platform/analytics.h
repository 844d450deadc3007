// The analytics service: progression events appended as JSON lines to "analytics.jsonl" in the
// save folder, one line per event: {"time": UTC ISO 8601, "session": id, "status", "name"}.
// A failing disk never stops the game: nothing here throws; failed writes are counted.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

class Analytics {
 public:
  enum class Status { Start, Complete, Fail };

  explicit Analytics(std::string folder);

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

  static const char* StatusName(Status status);

 private:
  std::string folder_;
  std::string sessionId_;
  bool initialised_ = false;
  int failures_ = 0;
  int delivered_ = 0;
};

}  // namespace platform
