// The funnel report: sessions that reached, played, completed and left each level over several
// logs (the rotated one included), and bad lines counted and named by file and line.
#include "app/reports/funnel_report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace {

using ::testing::HasSubstr;

std::string Event(const std::string& session, const std::string& status, const std::string& name) {
  return "{\"time\": \"2025-01-31T12:00:00.000Z\", \"session\": \"" + session + "\", \"status\": \"" + status +
         "\", \"name\": \"" + name + "\"}\n";
}

// A level's start is sent when its title shows, before the player taps: a session that stops
// after playing level 1 has a start of level 2 too.
// Session a: 0 won, 1 failed, then left at the title of 2. Session b: 0 won, 1 won, 2 won, left
// at the title of 3. Session c (in the newer log): 0 failed twice, then left at the title of 1.
// Session d: resumed at 2, won it, left at the title of 3. Session e: failed 0, skipped 1, won 2.
std::string OlderLog() {
  return Event("a", "start", "0") + Event("a", "complete", "0") + Event("a", "start", "1") + Event("a", "fail", "1") +
         Event("a", "start", "2") + Event("b", "start", "0") + Event("b", "complete", "0") +
         "{\"session\": \"b\", \"status\": \"start\", \"na\n" +  // cut off by a crash
         Event("b", "start", "1") + Event("b", "complete", "1") + Event("b", "start", "2") +
         Event("b", "complete", "2") + Event("b", "start", "3");
}
std::string NewerLog() {
  return Event("c", "start", "0") + Event("c", "fail", "0") + Event("c", "start", "0") + Event("c", "fail", "0") +
         Event("c", "start", "1") + "\n" +   // a blank line says nothing
         Event("c", "pause", "1") +          // line 7: no such status
         Event("c", "start", "level two") +  // line 8: no level number
         "[1, 2]\n" +                        // line 9: no event
         Event("", "start", "1") +           // line 10: no session
         Event("d", "start", "2") + Event("d", "complete", "2") + Event("d", "start", "3") + Event("e", "start", "0") +
         Event("e", "fail", "0") + Event("e", "start", "2") + Event("e", "complete", "2");
}

TEST(FunnelReport, CountsSessionsPerLevelOverEveryLog) {
  app::FunnelBuilder builder;
  builder.AddLog(OlderLog(), "analytics.1.jsonl");
  builder.AddLog(NewerLog(), "analytics.jsonl");
  const app::Funnel f = builder.Build();
  EXPECT_EQ(f.sessions, 5);
  EXPECT_EQ(f.events, 12 + 12);
  ASSERT_EQ(f.rows.size(), 4u);
  struct Want {
    int reached, played, completed, failed, onlyReached, failEvents, playedLater, dropOff;
  };
  const Want want[4] = {
      {4, 4, 2, 2, 0, 3, 3, 1},  // c played 0 and never another: dropped here, not at 1
      {3, 2, 1, 1, 1, 1, 1, 1},  // c only saw the title; a played 1 and stopped
      {4, 3, 3, 0, 1, 0, 0, 3},  // a only saw the title; e came in from 0 by a skip
      {2, 0, 0, 0, 2, 0, 0, 0},
  };
  for (int i = 0; i < 4; ++i) {
    const app::FunnelRow& r = f.rows[std::size_t(i)];
    EXPECT_EQ(r.level, i);
    EXPECT_EQ(r.reached, want[i].reached) << "level " << i;
    EXPECT_EQ(r.played, want[i].played) << "level " << i;
    EXPECT_EQ(r.completed, want[i].completed) << "level " << i;
    EXPECT_EQ(r.failed, want[i].failed) << "level " << i;
    EXPECT_EQ(r.onlyReached, want[i].onlyReached) << "level " << i;
    EXPECT_EQ(r.failEvents, want[i].failEvents) << "level " << i;
    EXPECT_EQ(r.playedLater, want[i].playedLater) << "level " << i;
    EXPECT_EQ(r.dropOff, want[i].dropOff) << "level " << i;
  }
  EXPECT_EQ(f.rows[0].startEvents, 5);
  EXPECT_DOUBLE_EQ(f.rows[0].failRate, 0.6);  // 3 fails, 2 completions
  EXPECT_DOUBLE_EQ(f.rows[0].dropOffRate, 0.25);
  EXPECT_DOUBLE_EQ(f.rows[2].dropOffRate, 1.0);
  EXPECT_FALSE(f.rows[3].hasNext);  // nothing later is known: no drop-off
  EXPECT_THAT(app::FunnelCsv(f), HasSubstr("\n3,2,0,0,0,2,2,0,0,0.000,,,\n"));

  ASSERT_EQ(f.badLines.size(), 5u);
  const std::pair<const char*, int> where[5] = {{"analytics.1.jsonl", 8},
                                                {"analytics.jsonl", 7},
                                                {"analytics.jsonl", 8},
                                                {"analytics.jsonl", 9},
                                                {"analytics.jsonl", 10}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(f.badLines[std::size_t(i)].file, where[i].first) << i;
    EXPECT_EQ(f.badLines[std::size_t(i)].line, where[i].second) << i;
  }
  EXPECT_THAT(f.badLines[0].reason, HasSubstr("not a JSON line"));
  EXPECT_THAT(f.badLines[1].reason, HasSubstr("\"pause\" is none of start, complete, fail"));
  EXPECT_THAT(f.badLines[2].reason, HasSubstr("\"level two\" is not a level number"));
}

TEST(FunnelReport, WritesTheTableAndPictureAndNamesBadLinesAndMissingLogs) {
  TempFolder dir;
  const auto older = dir.path() / "analytics.1.jsonl";
  const auto newer = dir.path() / "analytics.jsonl";
  TempFolder::Write(older, OlderLog());
  TempFolder::Write(newer, NewerLog());
  std::ostringstream out, err;
  ASSERT_EQ(app::RunFunnel({older.string(), newer.string(), (dir.path() / "funnel").string()}, out, err), 0)
      << err.str();
  EXPECT_THAT(err.str(), HasSubstr(older.string() + ":8: bad line, skipped: not a JSON line"));
  EXPECT_THAT(err.str(), HasSubstr(newer.string() + ":10: bad line, skipped: no \"session\""));
  EXPECT_THAT(out.str(), HasSubstr("24 events of 5 sessions from 2 logs; 5 bad lines skipped"));
  std::ifstream csv(dir.path() / "funnel.csv");
  std::vector<std::string> rows;
  for (std::string line; std::getline(csv, line);) rows.push_back(line);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0],
            "level,reached,played,completed,failed,only_reached,start_events,complete_events,fail_events,fail_rate,"
            "played_later,drop_off,drop_off_rate");
  EXPECT_EQ(rows[1], "0,4,4,2,2,0,5,2,3,0.600,3,1,0.250");
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "funnel.png"));

  // A log that is not there is named; the others still make the report.
  std::ostringstream out2, err2;
  EXPECT_EQ(app::RunFunnel({newer.string(), (dir.path() / "gone.jsonl").string(), (dir.path() / "f2.svg").string()},
                           out2, err2),
            1);
  EXPECT_THAT(err2.str(), HasSubstr("gone.jsonl"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "f2.svg"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "f2.csv"));
}

}  // namespace
