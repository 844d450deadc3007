// The balance report: reading the runs' lines, the table and the verdicts, and a real report of
// two levels at two tap rates played by copies of blazerun in parallel processes.
#include "app/reports/balance_report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "tests/support/temp_folder.h"

namespace {

using ::testing::HasSubstr;
using Outcome = app::BalanceRun::Outcome;

TEST(BalanceReport, ReadsARunsLevelLineAndNothingElse) {
  const auto won = app::ParseLevelLine("level 3: complete, power 118 at the goal, boss hp -50, 37.2 s, 0 knock-backs");
  ASSERT_TRUE(won);
  EXPECT_EQ(won->level, 3);
  EXPECT_EQ(won->outcome, Outcome::kComplete);
  EXPECT_EQ(won->powerAtGoal, 118);
  EXPECT_EQ(won->bossHp, -50);
  EXPECT_DOUBLE_EQ(won->seconds, 37.2);
  const auto lost = app::ParseLevelLine("level 12: fail, power 6 at the goal, boss hp 2000, 41.0 s, 3 knock-backs");
  ASSERT_TRUE(lost);
  EXPECT_EQ(lost->outcome, Outcome::kFail);
  EXPECT_EQ(lost->knockBacks, 3);
  for (const char* other : {"summary: 1 levels played, 1 complete, 0 fail; empty pool hand-outs: 0",
                            "level 3: draw, power 1 at the goal, boss hp 0, 1.0 s, 0 knock-backs",
                            "level 3: complete, power 118 at the goal, boss hp -50, 37.2 s, 0 knock-backs and more",
                            "level 3: complete, power 118 at the goal"})
    EXPECT_FALSE(app::ParseLevelLine(other)) << other;
}

app::BalanceRun MakeRun(int level, float rate, Outcome outcome, int hp = 0, int power = 50) {
  app::BalanceRun r;
  r.level = level;
  r.tapsPerSecond = rate;
  r.outcome = outcome;
  r.bossHp = hp;
  r.powerAtGoal = power;
  return r;
}

TEST(BalanceReport, SummarisesEachLevelAndRateAndJudgesTheLevels) {
  const std::vector<app::BalanceRun> runs = {
      // Level 1: won at every rate, even the lowest: too easy.
      MakeRun(1, 4, Outcome::kComplete, -50, 100), MakeRun(1, 4, Outcome::kComplete, -10, 80),
      MakeRun(1, 8, Outcome::kComplete),
      // Level 2: lost at 4 and 6, won at 8 only: impossible at a human rate.
      MakeRun(2, 4, Outcome::kFail, 600), MakeRun(2, 4, Outcome::kFail, 400), MakeRun(2, 6, Outcome::kFail, 100),
      MakeRun(2, 8, Outcome::kComplete),
      // Level 3: one win in two at 4, and a run that gave no result.
      MakeRun(3, 4, Outcome::kComplete), MakeRun(3, 4, Outcome::kFail, 300), MakeRun(3, 4, Outcome::kError),
      // Level 4: lost, but only tried faster than a person taps: no verdict.
      MakeRun(4, 10, Outcome::kFail, 200)};
  const std::vector<app::BalanceRow> rows = app::SummariseBalance(runs);
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[0].level, 1);
  EXPECT_EQ(rows[0].tapsPerSecond, 4);
  EXPECT_EQ(rows[0].wins, 2);
  EXPECT_DOUBLE_EQ(rows[0].powerAtGoal, 90);
  EXPECT_DOUBLE_EQ(rows[0].bossHpLeft, 0);  // hit points past 0 count as 0 left
  EXPECT_EQ(rows[0].verdict, "too easy");
  EXPECT_EQ(rows[2].level, 2);
  EXPECT_DOUBLE_EQ(rows[2].bossHpLeft, 500);
  EXPECT_EQ(rows[2].bossHpLeftMost, 600);
  EXPECT_EQ(rows[4].tapsPerSecond, 8);
  EXPECT_EQ(rows[4].winRate, 1.0);
  EXPECT_EQ(rows[4].verdict, "impossible");
  EXPECT_EQ(rows[5].runs, 3);
  EXPECT_EQ(rows[5].errors, 1);
  EXPECT_DOUBLE_EQ(rows[5].winRate, 0.5);
  EXPECT_EQ(rows[5].verdict, "");
  EXPECT_EQ(rows[6].verdict, "");
  EXPECT_THAT(app::BalanceCsv(rows), HasSubstr("\n2,8,1,1,0,0,1.000,50.0,0.0,0,0.0,impossible,\n"));
}

TEST(BalanceReport, PeopleHaveRowsOfTheirOwnAfterTheRatesAndDoNotJudgeTheLevel) {
  auto as = [](const char* player, float rate, Outcome outcome) {
    app::BalanceRun r = MakeRun(5, rate, outcome);
    r.player = player;
    return r;
  };
  // Given out of order: the rows come by level, then the bot's rates, then people by skill.
  const std::vector<app::BalanceRun> runs = {
      as("skilled", 6.5f, Outcome::kComplete), as("average", 5.5f, Outcome::kFail),
      as("casual", 5, Outcome::kComplete),     MakeRun(5, 4, Outcome::kFail),
      as("average", 5.5f, Outcome::kComplete), MakeRun(5, 6, Outcome::kFail)};
  const std::vector<app::BalanceRow> rows = app::SummariseBalance(runs);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].player, "");
  EXPECT_EQ(rows[1].tapsPerSecond, 6);
  EXPECT_EQ(rows[2].player, "casual");
  EXPECT_EQ(rows[3].player, "average");
  EXPECT_EQ(rows[3].runs, 2);
  EXPECT_DOUBLE_EQ(rows[3].winRate, 0.5);
  EXPECT_EQ(rows[4].player, "skilled");
  // The people's wins at human rates do not save the level from the bot's verdict.
  for (const app::BalanceRow& r : rows) EXPECT_EQ(r.verdict, "impossible");
  EXPECT_THAT(app::BalanceCsv(rows), HasSubstr("\n5,5.5,2,1,1,0,0.500,50.0,0.0,0,0.0,impossible,average\n"));
  // People alone: no verdict, since the bot's rates were not played.
  EXPECT_EQ(app::SummariseBalance({as("casual", 5, Outcome::kFail)})[0].verdict, "");
}

std::vector<std::string> Lines(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Game() {
  return (std::filesystem::path(platform::OwnExecutablePath()).parent_path() / "blazerun").string();
}

// Never tapping loses every boss fight; 8 taps a second wins the first levels.
TEST(BalanceReport, PlaysTwoLevelsAtTwoRatesInParallelProcesses) {
  ASSERT_TRUE(std::filesystem::exists(Game())) << Game() << " (built beside the tests)";
  TempFolder dir;
  std::string error;
  const auto options = app::ParseOptions({"--balance", (dir.path() / "report").string(), "--levels", "0-1",
                                          "--taps-per-second", "8,0", "--seeds", "1", "--jobs", "4"},
                                         error);
  ASSERT_TRUE(options) << error;
  // The runs' save folders go under a temporary folder of this test's own, to be seen gone.
  const std::filesystem::path scratch = dir.path() / "tmp";
  std::filesystem::create_directory(scratch);
  setenv("TMPDIR", scratch.c_str(), 1);
  std::ostringstream out, err;
  const int code = app::RunBalance(*options, Game(), out, err);
  unsetenv("TMPDIR");
  ASSERT_EQ(code, 0) << err.str();
  EXPECT_TRUE(std::filesystem::is_empty(scratch));
  const std::vector<std::string> rows = Lines(dir.path() / "report.csv");
  ASSERT_EQ(rows.size(), 5u) << out.str();
  EXPECT_EQ(rows[0].substr(0, rows[0].find(",win_rate")), "level,taps_per_second,runs,wins,fails,errors");
  // level, rate, runs, wins, fails, errors, win rate, ..., boss hp left (mean, most), ..., verdict.
  EXPECT_THAT(rows[1], ::testing::MatchesRegex("0,0,1,0,1,0,0\\.000,[0-9.]+,2000\\.0,2000,[0-9.]+,impossible,"));
  EXPECT_THAT(rows[2], ::testing::MatchesRegex("0,8,1,1,0,0,1\\.000,[0-9.]+,0\\.0,0,[0-9.]+,impossible,"));
  EXPECT_THAT(rows[3], ::testing::StartsWith("1,0,1,0,1,0,0.000,"));
  EXPECT_THAT(rows[4], ::testing::StartsWith("1,8,1,1,0,0,1.000,"));
  const std::vector<std::string> runs = Lines(dir.path() / "report-runs.csv");
  ASSERT_EQ(runs.size(), 5u);
  EXPECT_THAT(runs[1], ::testing::StartsWith("0,0,1,fail,"));
  EXPECT_THAT(runs[4], ::testing::StartsWith("1,8,1,complete,"));
  EXPECT_GT(std::filesystem::file_size(dir.path() / "report.png"), 1000u);
  EXPECT_THAT(out.str(), HasSubstr("balance: 4 runs"));
}

TEST(BalanceReport, ARunThatGivesNoResultIsToldAndCountedNotDropped) {
  TempFolder dir;
  std::string error;
  const auto options = app::ParseOptions(
      {"--balance", (dir.path() / "r.svg").string(), "--levels", "3-3", "--taps-per-second", "8", "--seeds", "2"},
      error);
  ASSERT_TRUE(options) << error;
  std::ostringstream out, err;
  EXPECT_EQ(app::RunBalance(*options, (dir.path() / "no-such-game").string(), out, err), 1);
  EXPECT_THAT(err.str(), HasSubstr("level 3 at 8 taps/s, seed 2: no result (exit status 127"));
  const std::vector<std::string> rows = Lines(dir.path() / "r.csv");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_THAT(rows[1], ::testing::StartsWith("3,8,2,0,0,2,"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "r.svg"));
}

}  // namespace
