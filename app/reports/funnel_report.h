// The funnel report: from analytics logs (JSON lines of start, complete and fail events, each
// with its session and level), how many sessions reached each level's title and how many played
// it (completed or failed it), how many went no further, and how often the level was failed.
// The game sends a level's "start" as soon as it is laid out, before the player taps, so a start
// alone says only that its title was reached.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// Each count is of distinct sessions at this level.
struct FunnelRow {
  int level = 0;
  int reached = 0;  // with a start event
  int played = 0;   // with a complete or a fail event
  int completed = 0, failed = 0;
  int onlyReached = 0;  // with a start event and neither a complete nor a fail
  int startEvents = 0, completeEvents = 0, failEvents = 0;
  double failRate = 0;     // fail events / (complete + fail events); 0 when none
  bool hasNext = false;    // a later level is in the report, so drop-off means something
  int playedLater = 0;     // played this level and a higher one too (a skipped level between counts)
  int dropOff = 0;         // played - playedLater
  double dropOffRate = 0;  // dropOff / played; 0 when none played
};

struct BadLine {
  std::string file;
  int line = 0;  // 1-based
  std::string reason;
};

struct Funnel {
  std::vector<FunnelRow> rows;  // every level from the lowest to the highest seen
  std::vector<BadLine> badLines;
  std::vector<std::string> unreadable;  // whole files that could not be read, with the reason
  int events = 0;
  int sessions = 0;
};

// Adds one log's text; `file` names it in bad lines.
class FunnelBuilder {
 public:
  void AddLog(std::string_view text, const std::string& file);
  void AddUnreadable(const std::string& message) { funnel_.unreadable.push_back(message); }
  Funnel Build() const;

 private:
  struct Event {
    std::string session;
    int status;  // 0 start, 1 complete, 2 fail
    int level;
  };
  std::vector<Event> events_;
  Funnel funnel_;
};

std::string FunnelCsv(const Funnel& funnel);
// The rates and drop-offs from the counts, for rows from the lowest to the highest level.
void FinishFunnelRows(Funnel& funnel);

// `blazerun --funnel LOG... OUT`: args are the logs, then OUT; writes OUT.csv and OUT.png (or
// OUT.svg). `--funnel URL OUT` counts the events of a store's HTTP interface instead
// (funnel_store.h), with the same CSV and picture. Bad lines are told on err by file and line and counted. Returns 0,
// or 1 when a log could not be read or held no event, or the report could not be written.
int RunFunnel(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace app
