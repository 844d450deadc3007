// The balance report: every level played by the autoplay bot at several boss-phase tap rates
// and seeds, each run a headless copy of the game in a process of its own with a save folder
// that starts at the level, many side by side. The per-level lines of the runs become a table
// (win rate, power at the goal, boss hit points left per level and tap rate) and a chart of the
// difficulty curve.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/modes/options.h"

namespace app {

// A person keeps up about this many taps a second in the boss phase.
inline constexpr float kHumanTapsPerSecond = 6.0f;

struct BalanceRun {
  enum class Outcome { kComplete, kFail, kError };
  int level = 0;
  float tapsPerSecond = 0;  // the perfect bot's rate; a person's mean rate
  std::string player;       // the person played as (app/modes/player_profile.h); empty: the perfect bot
  std::uint64_t seed = 0;
  Outcome outcome = Outcome::kError;
  int powerAtGoal = 0;
  int bossHp = 0;  // below 0 when the last hit went past 0
  double seconds = 0;
  int knockBacks = 0;
  std::string error;  // why a run gave no result
};

// One level at one tap rate, or as one person, over its seeds.
struct BalanceRow {
  int level = 0;
  float tapsPerSecond = 0;
  std::string player;  // empty: the perfect bot at tapsPerSecond
  int runs = 0, wins = 0, fails = 0, errors = 0;
  double winRate = 0;      // wins / (wins + fails); 0 when none gave a result
  double powerAtGoal = 0;  // mean over the runs with a result
  double bossHpLeft = 0;   // mean of max(0, hp) over the runs with a result
  int bossHpLeftMost = 0;
  double seconds = 0;   // mean
  std::string verdict;  // the level's: "too easy", "impossible" or empty
};

// Reads a headless run's line "level 3: complete, power 118 at the goal, boss hp -50, 37.2 s,
// 0 knock-backs" into level, outcome and numbers; nullopt for any other line.
std::optional<BalanceRun> ParseLevelLine(std::string_view line);

// Rows by level, then tap rate, then person (in the order of the profiles). A level is
// "impossible" when no run of the bot at a human rate (at most kHumanTapsPerSecond) wins it,
// "too easy" when every run at the lowest rate given wins it and that rate is a human one; the
// people's rows take the level's verdict but do not make it.
std::vector<BalanceRow> SummariseBalance(const std::vector<BalanceRun>& runs);

std::string BalanceCsv(const std::vector<BalanceRow>& rows);
std::string BalanceRunsCsv(const std::vector<BalanceRun>& runs);

// `blazerun --balance OUT`: plays the levels with `game` (the path of blazerun itself) and
// writes OUT.csv, OUT-runs.csv and OUT.png (OUT.svg when OUT ends in ".svg"). Prints a line per
// level and the time taken. Returns 0 when every run gave a result, 1 when some did not (the
// files are written all the same) or an output cannot be written (told before any run), 2 when
// nothing could be run, 128 + signal when stopped.
int RunBalance(const Options& options, const std::string& game, std::ostream& out, std::ostream& err);

}  // namespace app
