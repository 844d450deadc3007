/*
 * Turns event logs, or the funnel read from a store, into a per-level table of how many sessions
 * reached, played, completed and failed each level and where they stopped. For logs, RunFunnel
 * feeds each file to FunnelBuilder::AddLog, which checks every line and keeps the good events, and
 * then calls Build once to count them. Build ends in FinishFunnelRows, which derives the rates
 * from the counts. Both sources meet in WriteFunnel, which writes the CSV and then the picture.
 * Bad lines and unreadable logs are gathered along the way and told on the error stream, and do
 * not stop the report while at least one event remains.
 */
#include "app/reports/funnel_report.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <exception>
#include <limits>
#include <map>
#include <optional>
#include <ostream>
#include <set>

#include "app/modes/command_files.h"
#include "app/reports/chart.h"
#include "app/reports/funnel_store.h"
#include "platform/data_tree.h"
#include "platform/http_post.h"
#include "platform/output_files.h"
#include "platform/plot_canvas.h"
#include "platform/resources.h"

namespace app {

using platform::Vec2;
using platform::Vec3;

namespace {

// The position in this array is the status number kept in each event and used as index in Build: 0
// start, 1 complete, 2 fail. Reordering it would mix up the counts.
constexpr const char* kStatuses[3] = {"start", "complete", "fail"};
constexpr std::size_t kBadLinesTold = 50;  // then only counted

std::string Fixed(double v, int digits) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.*f", digits, v);
  return buf;
}

// A short, printable excerpt of a bad value for the message.
std::string Quote(std::string_view s) {
  std::string q;
  // The cast matters where char is signed: bytes of 0x80 and above, as in UTF-8 text, would
  // otherwise be negative and turn into question marks.
  for (char ch : s.substr(0, 24)) q += (static_cast<unsigned char>(ch) < 0x20) ? '?' : ch;
  return "\"" + q + (s.size() > 24 ? "...\"" : "\"");
}

// Null both when the key is absent and when its value is not a string, so a level given as a bare
// number, "name": 3, is reported as having no "name" text.
const platform::DataNode* StringField(const platform::DataNode& root, const char* key) {
  const platform::DataNode* n = root.Find(key);
  return n && n->kind() == platform::DataKind::kString ? n : nullptr;
}

}  // namespace

// Adds the events of one log to those already gathered; it can be called for several logs before
// Build. A line yields either one event or one entry in the bad lines, except a blank one, which
// yields neither but still counts, so the line numbers told match the file.
void FunnelBuilder::AddLog(std::string_view text, const std::string& file) {
  int lineNumber = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // The last line may lack its newline; it then runs to the end of the text, and start moves
    // past the end, which stops the loop.
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;  // a blank line says nothing
    auto bad = [&](std::string reason) { funnel_.badLines.push_back({file, lineNumber, std::move(reason)}); };

    const platform::DataDocument doc = platform::ParseData(line);
    if (!doc.ok()) {
      bad("not a JSON line (" + doc.error() + "); a line cut off by a crash looks like this");
      continue;
    }
    const platform::DataNode& root = doc.root();
    if (root.kind() != platform::DataKind::kObject) {
      bad("not an event object");
      continue;
    }
    const platform::DataNode* session = StringField(root, "session");
    const platform::DataNode* status = StringField(root, "status");
    const platform::DataNode* name = StringField(root, "name");
    if (!session || session->text().empty()) {
      bad("no \"session\" text");
      continue;
    }
    if (!status) {
      bad("no \"status\" text");
      continue;
    }
    const auto known = std::find(std::begin(kStatuses), std::end(kStatuses), status->text());
    if (known == std::end(kStatuses)) {
      bad("status " + Quote(status->text()) + " is none of start, complete, fail");
      continue;
    }
    int level = -1;
    const std::string& n = name ? name->text() : std::string();
    const auto [p, ec] = std::from_chars(n.data(), n.data() + n.size(), level);
    // The whole text must be a number of 0 or more: "12" passes, while "12a" stops before the end,
    // "-1" is negative and a number too large for an int sets ec.
    if (!name || n.empty() || ec != std::errc() || p != n.data() + n.size() || level < 0) {
      bad(name ? "name " + Quote(n) + " is not a level number" : "no \"name\" text");
      continue;
    }
    events_.push_back({session->text(), int(known - std::begin(kStatuses)), level});
  }
}

Funnel FunnelBuilder::Build() const {
  // Starts from a copy that already holds the bad lines, so these are reported even when there is
  // no event and the next lines return without rows.
  Funnel f = funnel_;
  f.events = static_cast<int>(events_.size());
  if (events_.empty()) return f;
  // Per level: the sessions with each kind of event, and the event counts.
  std::map<int, std::set<std::string>> who[3];
  std::map<int, int> counts[3];
  std::set<std::string> sessions;
  int low = std::numeric_limits<int>::max(), high = -1;
  for (const Event& e : events_) {
    who[e.status][e.level].insert(e.session);
    ++counts[e.status][e.level];
    sessions.insert(e.session);
    low = std::min(low, e.level);
    high = std::max(high, e.level);
  }
  f.sessions = static_cast<int>(sessions.size());
  // An empty set with static lifetime, so that sessionsOf can return a reference for a level
  // without such events.
  static const std::set<std::string> kNone;
  auto sessionsOf = [&](int status, int level) -> const std::set<std::string>& {
    const auto it = who[status].find(level);
    return it == who[status].end() ? kNone : it->second;
  };
  // The highest level each session played: "played a later level" is then one comparison.
  std::map<std::string, int> highestPlayed;
  for (const Event& e : events_)
    if (e.status != 0) {
      auto [it, fresh] = highestPlayed.emplace(e.session, e.level);
      if (!fresh) it->second = std::max(it->second, e.level);
    }
  // Walks each number from the lowest to the highest level seen, so a level without events between
  // two others still gets a row, filled with zeros.
  for (int level = low; level <= high; ++level) {
    FunnelRow r;
    r.level = level;
    const std::set<std::string>& reached = sessionsOf(0, level);
    const std::set<std::string>& completed = sessionsOf(1, level);
    const std::set<std::string>& failed = sessionsOf(2, level);
    std::set<std::string> played = completed;
    played.insert(failed.begin(), failed.end());
    r.reached = static_cast<int>(reached.size());
    r.played = static_cast<int>(played.size());
    r.completed = static_cast<int>(completed.size());
    r.failed = static_cast<int>(failed.size());
    // Sessions that saw the title but neither completed nor failed the level: with A, B and C
    // reached and only A played, this is 2.
    for (const std::string& s : reached) r.onlyReached += int(played.count(s) == 0);
    r.startEvents = counts[0][level];
    r.completeEvents = counts[1][level];
    r.failEvents = counts[2][level];
    // The lookup cannot fail, because a session in played has a complete or fail event and so an
    // entry in highestPlayed. A session that skips a level and plays a higher one still counts as
    // having played later.
    if (level < high)
      for (const std::string& s : played) r.playedLater += int(highestPlayed.at(s) > level);
    f.rows.push_back(r);
  }
  FinishFunnelRows(f);
  return f;
}

// Fills in the values derived from the counts. The rows must be in rising order of level, since
// the last one is taken as the highest, and must already hold their event counts, played and
// playedLater.
void FinishFunnelRows(Funnel& f) {
  const int high = f.rows.empty() ? -1 : f.rows.back().level;
  for (FunnelRow& r : f.rows) {
    // Ends are events, not sessions: three fails and then a win by one session give a fail rate of
    // 0.75.
    const int ended = r.completeEvents + r.failEvents;
    r.failRate = ended > 0 ? double(r.failEvents) / ended : 0;
    r.hasNext = r.level < high;
    if (r.hasNext) {
      // With 10 sessions that played the level and 7 that played a later one, the drop-off is 3
      // and its rate 0.3.
      r.dropOff = r.played - r.playedLater;
      r.dropOffRate = r.played > 0 ? double(r.dropOff) / r.played : 0;
    } else {
      r.playedLater = r.dropOff = 0;
      r.dropOffRate = 0;
    }
  }
}

std::string FunnelCsv(const Funnel& funnel) {
  // The fields below are written in the order of this header, so a new column has to be added in
  // both places.
  std::string csv =
      "level,reached,played,completed,failed,only_reached,start_events,complete_events,fail_events,fail_rate,"
      "played_later,drop_off,drop_off_rate\n";
  for (const FunnelRow& r : funnel.rows) {
    for (int v : {r.level, r.reached, r.played, r.completed, r.failed, r.onlyReached, r.startEvents, r.completeEvents,
                  r.failEvents})
      csv += std::to_string(v) + ",";
    csv += Fixed(r.failRate, 3) + ",";
    // The highest level has no later one in the logs: its drop-off is not known.
    csv += r.hasNext ? std::to_string(r.playedLater) + "," + std::to_string(r.dropOff) + "," + Fixed(r.dropOffRate, 3)
                     : std::string(",,");
    csv += "\n";
  }
  return csv;
}

namespace {

void DrawFunnelChart(const Funnel& f, const std::string& file, const std::string& subtitle) {
  std::vector<std::string> columns;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The flags after the y range are bars, percent and counts, in the order of ChartPanel: this
  // panel has grouped bars with whole-number ticks, the next one lines with percentages.
  ChartPanel players{"Sessions per level", "sessions", 0, 1, true, false, true, {}, {}};
  ChartPanel rates{"Where sessions stop", "share", 0, 1, false, true, false, {}, {}};
  players.series = {{"reached its title", SeriesColour(1), {}},
                    {"played", SeriesColour(3), {}},
                    {"completed", SeriesColour(2), {}},
                    {"failed", SeriesColour(0), {}}};
  rates.series = {{"left at the title (of reached)", SeriesColour(4), {}},
                  {"played it, never a later one", SeriesColour(3), {}},
                  {"fail rate (fails / ends)", SeriesColour(0), {}}};
  for (const FunnelRow& r : f.rows) {
    columns.push_back(std::to_string(r.level));
    players.series[0].values.push_back(float(r.reached));
    players.series[1].values.push_back(float(r.played));
    players.series[2].values.push_back(float(r.completed));
    players.series[3].values.push_back(float(r.failed));
    // A share of nothing becomes NaN, which leaves a gap in the line; a 0 would read as nobody
    // having left.
    rates.series[0].values.push_back(r.reached > 0 ? float(r.onlyReached) / float(r.reached) : nan);
    rates.series[1].values.push_back(r.hasNext && r.played > 0 ? float(r.dropOffRate) : nan);
    rates.series[2].values.push_back(r.completeEvents + r.failEvents > 0 ? float(r.failRate) : nan);
  }
  // Grows by 30 pixels a level once the 900 are too few: 40 levels give 1360. Columns thus stay
  // wide enough for DrawChartPanel to label each of them.
  const float width = std::max(900.0f, 160.0f + 30.0f * float(columns.size()));
  const float panelHeight = 320;
  platform::PlotCanvas canvas(int(width), int(70 + 2 * panelHeight + 30));
  DrawReportHeading(canvas, "Funnel: where players stop", subtitle);
  DrawChartPanel(canvas, Vec2(10, 70), Vec2(width - 20, panelHeight), columns, "level", players);
  DrawChartPanel(canvas, Vec2(10, 70 + panelHeight), Vec2(width - 20, panelHeight), columns, "level", rates);
  canvas.Save(file);
}

}  // namespace

namespace {

// The CSV and the picture; `source` says where the events came from, in the subtitle.
int WriteFunnel(const Funnel& f, const ReportFiles& files, const std::string& source, std::ostream& out,
                std::ostream& err) {
  const std::string subtitle = std::to_string(f.events) + " events of " + std::to_string(f.sessions) +
                               " sessions from " + source + "; " + std::to_string(f.badLines.size()) +
                               (f.badLines.size() == 1 ? " bad line" : " bad lines") + " skipped";
  try {
    // The CSV goes first, so it is already on disk if drawing or saving the picture throws.
    platform::WriteTextFile(files.base + ".csv", FunnelCsv(f));
    DrawFunnelChart(f, files.picture, subtitle);
  } catch (const std::exception& e) {
    err << "blazerun: " << e.what() << "\n";
    return 1;
  }
  out << "funnel: " << subtitle << "; " << files.base << ".csv, " << files.picture << "\n";
  return 0;
}

}  // namespace

int RunFunnel(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() < 2) {
    err << "blazerun: --funnel needs at least one log and then the output: --funnel LOG... OUT\n";
    return 1;
  }
  // The last argument is the output and those before it are the logs, hence the need for two at
  // least.
  const std::vector<std::string> logs(args.begin(), args.end() - 1);
  const ReportFiles files = ReportFilesOf(args.back());
  // Done before any log or store is read, so an output that is refused costs no work.
  if (!PrepareOutputs({files.base + ".csv", files.picture}, err)) return kExitBadFile;
  // Searching backwards from position 0 can only match at the start, so this is a prefix test; it
  // takes the scheme in lower case only.
  const auto isUrl = [](const std::string& a) { return a.rfind("http://", 0) == 0 || a.rfind("https://", 0) == 0; };
  if (std::any_of(logs.begin(), logs.end(), isUrl)) {
    if (logs.size() != 1) {
      err << "blazerun: --funnel takes either log files or one store URL, not both: --funnel URL OUT\n";
      return 1;
    }
    std::string error;
    const std::optional<Funnel> f = StoreFunnel(logs[0], error);
    if (!f) {
      // The messages show the URL through EndpointForMessages and not as it was typed; new
      // messages should do the same.
      err << "blazerun: --funnel " << platform::EndpointForMessages(logs[0]) << ": " << error << "\n";
      return 1;
    }
    if (f->events == 0) {
      err << "blazerun: --funnel: no event in the store at " << platform::EndpointForMessages(logs[0])
          << "; no report written\n";
      return 1;
    }
    return WriteFunnel(*f, files, "the store", out, err);
  }
  FunnelBuilder builder;
  for (const std::string& log : logs) {
    const platform::TextResource text = platform::ReadTextFile(log);
    if (!text.ok()) {
      // An unreadable log is noted and the remaining ones are still read.
      builder.AddUnreadable(text.error);
      continue;
    }
    builder.AddLog(text.text, log);
  }
  const Funnel f = builder.Build();
  for (const std::string& u : f.unreadable) err << "blazerun: " << u << "\n";
  for (std::size_t i = 0; i < f.badLines.size() && i < kBadLinesTold; ++i)
    err << f.badLines[i].file << ":" << f.badLines[i].line << ": bad line, skipped: " << f.badLines[i].reason << "\n";
  // With 60 bad lines, 50 are told in full and this adds "... and 10 more bad lines".
  if (f.badLines.size() > kBadLinesTold) err << "... and " << f.badLines.size() - kBadLinesTold << " more bad lines\n";
  // Comes after the messages above, so the reasons for an empty result have been told by then.
  if (f.events == 0) {
    err << "blazerun: --funnel: no event in " << logs.size() << (logs.size() == 1 ? " log" : " logs")
        << "; no report written\n";
    return 1;
  }
  // Counts only the logs that could be read: three logs with one unreadable give "2 logs" in the
  // subtitle.
  const int written = WriteFunnel(f, files, std::to_string(logs.size() - f.unreadable.size()) + " logs", out, err);
  // An unreadable log makes the result 1 although the report has been written; bad lines alone
  // leave it at 0.
  return written != 0 || !f.unreadable.empty() ? 1 : 0;
}

}  // namespace app
