/*
 * Asks a store for a funnel with two fixed SQL queries and turns the tab-separated numbers it
 * answers into FunnelRows. StoreFunnel checks the address, asks for the totals, and only when
 * these show events asks for the rows by level. Both questions go through Ask, which accepts an
 * answer only when it is whole numbers in the expected number of columns. The columns are then
 * read by position, so each query's select list and the indexes in StoreFunnel have to change
 * together.
 */
#include "app/reports/funnel_store.h"

#include <charconv>
#include <map>
#include <string_view>
#include <vector>

#include "platform/http_post.h"

namespace app {

namespace {

// Rows counted as a log's readable lines are: a session, a known status, a name that is a
// level number as the file report takes it (decimal digits, within a 32-bit int).
constexpr const char* kValid =
    "session != '' AND status IN ('start', 'complete', 'fail') AND match(name, '^[0-9]{1,10}$') "
    "AND toUInt64(name) <= 2147483647";

// Per session and level what it did there; then per session, in one pass over those rows, the
// highest level it played; then per level the sums. One scan of the table (FINAL drops copies).
std::string LevelQuery() {
  // The columns are level, reached, played, completed, failed, only reached, the three event
  // counts and played later. A session that failed level 3 and only started level 4 has highest 3,
  // so it adds nothing to played later at 3 and one to only reached at 4. The -1 keeps levels it
  // did not play out of the maximum.
  return std::string(
             "SELECT tupleElement(r, 1) AS level, sum(tupleElement(r, 2)), sum(tupleElement(r, 5)),"
             " sum(tupleElement(r, 3)), sum(tupleElement(r, 4)), sum(tupleElement(r, 2) AND NOT tupleElement(r, 5)),"
             " sum(tupleElement(r, 6)), sum(tupleElement(r, 7)), sum(tupleElement(r, 8)),"
             " sum(tupleElement(r, 5) AND highest > tupleElement(r, 1)) FROM ("
             " SELECT groupArray((level, hasStart, hasComplete, hasFail, hasEnd, starts, completes, fails)) AS rows,"
             " arrayReduce('max', arrayMap(x -> if(tupleElement(x, 5), tupleElement(x, 1), -1), rows)) AS highest"
             " FROM ("
             "  SELECT session, toInt64(name) AS level, max(status = 'start') AS hasStart,"
             "  max(status = 'complete') AS hasComplete, max(status = 'fail') AS hasFail,"
             "  max(status != 'start') AS hasEnd, countIf(status = 'start') AS starts,"
             "  countIf(status = 'complete') AS completes, countIf(status = 'fail') AS fails"
             "  FROM blazerun.events FINAL WHERE ") +
         kValid +
         "  GROUP BY session, level"
         " ) GROUP BY session"
         ") ARRAY JOIN rows AS r GROUP BY level ORDER BY level FORMAT TabSeparated";
}

std::string TotalsQuery() {
  return std::string("SELECT countIf(") + kValid + "), uniqExactIf(session, " + kValid + "), countIf(NOT (" + kValid +
         ")) FROM blazerun.events FINAL FORMAT TabSeparated";
}

bool Ask(const std::string& url, const std::string& sql, std::vector<std::vector<long long>>& rows, std::size_t columns,
         std::string& error) {
  const platform::HttpAnswer a = platform::HttpPost(url, sql, "text/plain; charset=utf-8", 600);
  if (a.status == 0) {
    error = "no answer (" + a.error + ")";
    return false;
  }
  if (a.status != 200) {
    error = "HTTP " + std::to_string(a.status) + ": " + a.body.substr(0, 300);
    while (!error.empty() && (error.back() == '\n' || error.back() == ' ')) error.pop_back();
    return false;
  }
  std::string_view text(a.body);
  while (!text.empty()) {
    // Without a last newline find gives npos, which min turns into the rest of the text; the
    // second min keeps remove_prefix inside the view.
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (line.empty()) continue;
    std::vector<long long> row;
    while (true) {
      long long v = 0;
      const auto [p, ec] = std::from_chars(line.data(), line.data() + line.size(), v);
      // An empty field fails here too, so a trailing tab or two tabs in a row refuse the answer,
      // as does a number too big for long long.
      if (ec != std::errc()) {
        error = "an answer that is not the rows asked for";
        return false;
      }
      row.push_back(v);
      line.remove_prefix(std::size_t(p - line.data()));
      if (line.empty()) break;
      // from_chars stops at the first character it cannot use: 12.5 leaves .5 and is refused here.
      if (line.front() != '\t') {
        error = "an answer that is not the rows asked for";
        return false;
      }
      line.remove_prefix(1);
    }
    if (row.size() != columns) {
      error = "an answer that is not the rows asked for";
      return false;
    }
    rows.push_back(std::move(row));
  }
  return true;
}

}  // namespace

std::optional<Funnel> StoreFunnel(const std::string& url, std::string& error) {
  if (std::string why = platform::CheckEndpoint(url); !why.empty()) {
    error = why;
    return std::nullopt;
  }
  std::vector<std::vector<long long>> totals, levels;
  if (!Ask(url, TotalsQuery(), totals, 3, error) || totals.size() != 1) {
    // Ask succeeds on any number of rows, so a totals answer of none or two gets here without an
    // error text.
    if (error.empty()) error = "an answer that is not the rows asked for";
    return std::nullopt;
  }
  Funnel f;
  f.events = int(totals[0][0]);
  f.sessions = int(totals[0][1]);
  // Rows the file report would name as bad lines: counted alike (the store has no line numbers).
  for (long long i = 0; i < totals[0][2]; ++i) f.badLines.push_back({"the store", 0, "not an event of a level"});
  if (f.events == 0) return f;
  if (!Ask(url, LevelQuery(), levels, 10, error)) return std::nullopt;
  // The totals counted events, so an answer with no level contradicts them; front and back below
  // also need at least one row.
  if (levels.empty()) {
    error = "an answer that is not the rows asked for";
    return std::nullopt;
  }
  std::map<long long, const std::vector<long long>*> byLevel;
  for (const auto& r : levels) byLevel[r[0]] = &r;
  // ORDER BY level makes front the lowest and back the highest. Levels 3 and 5 alone still give a
  // row for 4, with its counts at zero. The long long counter can step past 2147483647, where an
  // int would overflow.
  for (long long level = levels.front()[0]; level <= levels.back()[0]; ++level) {
    FunnelRow r;
    r.level = int(level);
    if (const auto it = byLevel.find(level); it != byLevel.end()) {
      const std::vector<long long>& v = *it->second;
      r.reached = int(v[1]);
      r.played = int(v[2]);
      r.completed = int(v[3]);
      r.failed = int(v[4]);
      r.onlyReached = int(v[5]);
      r.startEvents = int(v[6]);
      r.completeEvents = int(v[7]);
      r.failEvents = int(v[8]);
      r.playedLater = int(v[9]);
    }
    f.rows.push_back(r);
  }
  FinishFunnelRows(f);
  return f;
}

}  // namespace app
