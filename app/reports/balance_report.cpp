/*
 * Measures how hard the levels are by playing them in child processes of the game itself, then
 * writes two CSV files and a chart. RunBalance plans one headless child per level, series and
 * seed, runs them side by side, reads the level line each one printed and folds the runs into one
 * row per level and series, with a verdict per level. The lists of runs, commands and statuses are
 * matched by index until the results have been read. The children's saves and output lie in a
 * scratch folder, so it may be removed only after that reading.
 */
#include "app/reports/balance_report.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <map>
#include <ostream>
#include <sstream>
#include <tuple>

#include "app/modes/command_files.h"
#include "app/modes/player_profile.h"
#include "app/reports/chart.h"
#include "build_config.h"
#include "level/level_data.h"
#include "platform/child_process.h"
#include "platform/output_files.h"
#include "platform/plot_canvas.h"
#include "platform/resources.h"
#include "platform/save_store.h"
#include "platform/stop_signal.h"

namespace app {

using platform::Vec2;
using platform::Vec3;

namespace {

// %g keeps six significant digits and drops trailing zeros: 8 gives "8" and 7.5 gives "7.5". The
// same text labels the reports and is passed to the child as its tap rate.
std::string Rate(float r) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", double(r));
  return buf;
}

std::string Fixed(double v, int digits) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.*f", digits, v);
  return buf;
}

const char* OutcomeName(BalanceRun::Outcome o) {
  switch (o) {
    case BalanceRun::Outcome::kComplete: return "complete";
    case BalanceRun::Outcome::kFail: return "fail";
    case BalanceRun::Outcome::kError: return "error";
  }
  return "error";
}

// A CSV field: quoted when it holds a comma, a quote or a line break.
std::string Field(const std::string& s) {
  if (s.find_first_of(",\"\n\r") == std::string::npos) return s;
  std::string q = "\"";
  // A quote inside is doubled: `no "x"` becomes `"no ""x"""`.
  for (char ch : s) q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
  return q + "\"";
}

// The first line of a file's text, for an error message.
std::string FirstLine(const std::string& text) {
  const std::string line = text.substr(0, text.find('\n'));
  return line.empty() ? std::string("no message") : line;
}

// Reads one finished run from its output.
BalanceRun ReadRun(BalanceRun run, platform::ChildStatus status, const std::string& outFile,
                   const std::string& errFile) {
  const platform::TextResource out = platform::ReadTextFile(outFile);
  const platform::TextResource err = platform::ReadTextFile(errFile);
  std::optional<BalanceRun> result;
  std::istringstream lines(out.text);
  for (std::string line; std::getline(lines, line);) {
    if ((result = ParseLevelLine(line))) break;
  }
  // A child that failed is an error even if it printed a result. Just `error` is filled in here:
  // the outcome keeps the value the run was created with, and ReadBalanceRuns tests that for
  // kError.
  if (status != 0 || !result) {
    run.error = "exit status " + std::to_string(status) + ": " + FirstLine(err.text);
    return run;
  }
  // The child takes its level from the save folder, not from an argument, so this catches a run
  // that started from another level than planned.
  if (result->level != run.level) {
    run.error = "played level " + std::to_string(result->level) + " instead";
    return run;
  }
  // The printed line carries neither rate, player nor seed, so these come from the plan; the
  // grouping and sorting further on need them.
  result->tapsPerSecond = run.tapsPerSecond;
  result->player = run.player;
  result->seed = run.seed;
  return *result;
}

// The bot's rates first, by rate, then the people in the order of their skill.
int PlayerOrder(const std::string& player) {
  if (player.empty()) return -1;
  const auto profiles = PlayerProfiles();
  for (std::size_t i = 0; i < profiles.size(); ++i)
    if (profiles[i].name == player) return int(i);
  return int(profiles.size());
}

// A series of the report: the perfect bot at a rate, or a person.
struct Series {
  // Zero for a person, whose own rate lives in the profile. Equality compares floats exactly,
  // which works because rows carry the same unrounded value the series was made from.
  float rate;
  std::string player;
  bool operator==(const Series&) const = default;
};

std::string SeriesName(const Series& s) { return s.player.empty() ? Rate(s.rate) + " taps/s" : s.player; }

// Draws three panels over the same level columns: win rate, mean power and mean boss hit points
// left. `rows` must be sorted by level, as SummariseBalance returns them, since repeated levels
// are dropped by comparing neighbours and columns are found by binary search.
void DrawBalanceChart(const std::vector<BalanceRow>& rows, const std::vector<Series>& series, const std::string& file,
                      const std::string& subtitle) {
  std::vector<int> levels;
  for (const BalanceRow& r : rows)
    if (levels.empty() || levels.back() != r.level) levels.push_back(r.level);
  std::vector<std::string> columns;
  for (int l : levels) columns.push_back(std::to_string(l));
  auto column = [&](int level) {
    return std::size_t(std::lower_bound(levels.begin(), levels.end(), level) - levels.begin());
  };

  // Every point starts as NaN and is overwritten where a series has finished runs, so a missing
  // result is not taken for a real zero.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  ChartPanel win{"Win rate", "levels won", 0, 1, false, true, false, {}, {}};
  ChartPanel power{"Power at the goal (mean)", "power level", 0, 10, false, false, false, {}, {}};
  ChartPanel hp{"Boss hit points left (mean; 0 when beaten)", "hit points", 0, 100, true, false, false, {}, {}};
  for (std::size_t i = 0; i < series.size(); ++i) {
    const std::string name = SeriesName(series[i]);
    for (ChartPanel* p : {&win, &power, &hp})
      p->series.push_back({name, SeriesColour(i), std::vector<float>(levels.size(), nan)});
  }
  std::vector<ChartMark> marks;
  for (const BalanceRow& r : rows) {
    const std::size_t col = column(r.level);
    // A person's row holds the profile's tap rate, but the series holds 0, so the rate is zeroed
    // before the lookup.
    const Series key{r.player.empty() ? r.tapsPerSecond : 0.0f, r.player};
    const std::size_t s = std::size_t(std::find(series.begin(), series.end(), key) - series.begin());
    if (s >= series.size() || r.wins + r.fails == 0) continue;
    win.series[s].values[col] = float(r.winRate);
    power.series[s].values[col] = float(r.powerAtGoal);
    hp.series[s].values[col] = float(r.bossHpLeft);
    // All rows of a level share its verdict; taking it from the first series alone keeps a level
    // from being marked several times.
    if (s == 0 && !r.verdict.empty())
      marks.push_back({col, r.verdict == "impossible" ? Vec3(0.95f, 0.2f, 0.2f) : Vec3(0.2f, 0.8f, 0.3f)});
  }
  win.marks = power.marks = hp.marks = marks;

  // Each level adds 28 to the width once there are more than 26: 26 levels need 888 and get the
  // minimum of 900, 27 get 916.
  const float width = std::max(900.0f, 160.0f + 28.0f * float(levels.size()));
  const float panelHeight = 300;
  platform::PlotCanvas canvas(int(width), int(90 + 3 * panelHeight + 40));
  DrawReportHeading(canvas, "Balance: the autoplay bot and the models of people on every level", subtitle);
  canvas.Text(Vec2(20, 76),
              std::none_of(series.begin(), series.end(), [](const Series& x) { return x.player.empty(); })
                  ? std::string("Each person: a model of a player (reaction, aim, misread gates, tap rate).")
                  : "Shaded red: no win at a human rate (at most " + Rate(kHumanTapsPerSecond) +
                        " taps/s); shaded green: every run won at the lowest rate.",
              13, kChartInk);
  float y = 90;
  for (const ChartPanel* p : {&win, &power, &hp}) {
    DrawChartPanel(canvas, Vec2(10, y), Vec2(width - 20, panelHeight), columns, "level", *p);
    y += panelHeight;
  }
  canvas.Save(file);
}

}  // namespace

// Accepts a line such as `level 3: complete, power 12 at the goal, boss hp 0, 41.5 s, 2
// knock-backs` and nothing shorter or longer. The wording must stay in step with what a headless
// run prints, or its runs turn into errors.
std::optional<BalanceRun> ParseLevelLine(std::string_view line) {
  const std::string s(line);
  BalanceRun r;
  char outcome[16] = {};
  int consumed = 0;
  // %15[a-z] leaves room for the terminator in `outcome`. %n is not counted in the 6, and it is
  // reached when the last words have matched; otherwise `consumed` stays 0. Comparing it with the
  // length thus refuses both a cut-off ending and trailing text.
  if (std::sscanf(s.c_str(), "level %d: %15[a-z], power %d at the goal, boss hp %d, %lf s, %d knock-backs%n", &r.level,
                  outcome, &r.powerAtGoal, &r.bossHp, &r.seconds, &r.knockBacks, &consumed) != 6 ||
      consumed != static_cast<int>(s.size()))
    return std::nullopt;
  const std::string o(outcome);
  if (o == "complete") r.outcome = BalanceRun::Outcome::kComplete;
  else if (o == "fail") r.outcome = BalanceRun::Outcome::kFail;
  else return std::nullopt;
  return r;
}

// Sums the runs of each key, then turns the sums into means and judges each level. The input may
// be in any order: the map sorts by level, then the bot's rates from low to high, then people, and
// the verdict step depends on that order.
std::vector<BalanceRow> SummariseBalance(const std::vector<BalanceRun>& runs) {
  std::map<std::tuple<int, int, float>, BalanceRow> byKey;
  for (const BalanceRun& run : runs) {
    const int order = PlayerOrder(run.player);
    BalanceRow& row = byKey[{run.level, order, order < 0 ? run.tapsPerSecond : 0.0f}];
    row.level = run.level;
    row.tapsPerSecond = run.tapsPerSecond;
    row.player = run.player;
    ++row.runs;
    // A run without a result has no numbers to add, so it counts in `runs` and `errors` but not in
    // the means.
    if (run.outcome == BalanceRun::Outcome::kError) {
      ++row.errors;
      continue;
    }
    (run.outcome == BalanceRun::Outcome::kComplete ? row.wins : row.fails) += 1;
    // Clamped so that a negative value cannot pull the mean down: -3 and 20 give 10, not 8.5.
    const int left = std::max(0, run.bossHp);
    row.powerAtGoal += run.powerAtGoal;
    row.bossHpLeft += left;
    row.bossHpLeftMost = std::max(row.bossHpLeftMost, left);
    row.seconds += run.seconds;
  }
  std::vector<BalanceRow> rows;
  for (auto& [key, row] : byKey) {
    // Errors are not in the divisor: 3 wins, 1 fail and 1 error give a win rate of 0.75. With
    // nothing finished the sums stay as they started, and no division by zero happens.
    const int n = row.wins + row.fails;
    if (n > 0) {
      row.winRate = double(row.wins) / n;
      row.powerAtGoal /= n;
      row.bossHpLeft /= n;
      row.seconds /= n;
    }
    rows.push_back(row);
  }
  // The verdict of each level, from its rows (in rate order, lowest first).
  for (std::size_t first = 0; first < rows.size();) {
    std::size_t end = first;
    while (end < rows.size() && rows[end].level == rows[first].level) ++end;
    bool humanRate = false, humanWin = false;
    for (std::size_t i = first; i < end; ++i) {
      if (!rows[i].player.empty() || rows[i].tapsPerSecond > kHumanTapsPerSecond || rows[i].wins + rows[i].fails == 0)
        continue;
      humanRate = true;
      humanWin = humanWin || rows[i].wins > 0;
    }
    const BalanceRow& lowest = rows[first];
    std::string verdict;
    // Without a finished run at a human rate neither verdict is given. "impossible" needs zero
    // wins over all human rates; "too easy" looks at the slowest rate alone, so 3 wins of 3 there
    // are enough even if a faster rate lost one.
    if (humanRate && !humanWin) verdict = "impossible";
    else if (humanRate && lowest.player.empty() && lowest.tapsPerSecond <= kHumanTapsPerSecond && lowest.fails == 0 &&
             lowest.wins > 0)
      verdict = "too easy";
    for (std::size_t i = first; i < end; ++i) rows[i].verdict = verdict;
    first = end;
  }
  return rows;
}

// One line per row, its fields in the order of the header, so a new column has to be added in both
// places. Win rate gets three decimals, the means one.
std::string BalanceCsv(const std::vector<BalanceRow>& rows) {
  std::string csv =
      "level,taps_per_second,runs,wins,fails,errors,win_rate,power_at_goal_mean,boss_hp_left_mean,boss_hp_left_max,"
      "seconds_mean,verdict,player\n";
  for (const BalanceRow& r : rows) {
    csv += std::to_string(r.level) + "," + Rate(r.tapsPerSecond) + "," + std::to_string(r.runs) + "," +
           std::to_string(r.wins) + "," + std::to_string(r.fails) + "," + std::to_string(r.errors) + "," +
           Fixed(r.winRate, 3) + "," + Fixed(r.powerAtGoal, 1) + "," + Fixed(r.bossHpLeft, 1) + "," +
           std::to_string(r.bossHpLeftMost) + "," + Fixed(r.seconds, 1) + "," + r.verdict + "," + r.player + "\n";
  }
  return csv;
}

std::string BalanceRunsCsv(const std::vector<BalanceRun>& runs) {
  std::string csv = "level,taps_per_second,seed,outcome,power_at_goal,boss_hp,seconds,knock_backs,error,player\n";
  for (const BalanceRun& r : runs) {
    csv += std::to_string(r.level) + "," + Rate(r.tapsPerSecond) + "," + std::to_string(r.seed) + "," +
           OutcomeName(r.outcome) + "," + std::to_string(r.powerAtGoal) + "," + std::to_string(r.bossHp) + "," +
           Fixed(r.seconds, 1) + "," + std::to_string(r.knockBacks) + "," + Field(r.error) + "," + r.player + "\n";
  }
  return csv;
}

namespace {

// The levels a balance run plays: the range asked for, or every level of the level data.
bool BalanceLevels(const Options& options, int& first, int& last, std::ostream& err) {
  // The levels there are: the children play the same level data.
  const LevelDataResult levels = LoadLevelData(platform::Resources());
  if (!levels.ok()) {
    for (const std::string& p : levels.problems) err << p << "\n";
    err << "blazerun: --balance: the level data has problems (see above)\n";
    return false;
  }
  const int count = static_cast<int>(levels.data.levelList.size());
  first = options.levelRangeGiven ? options.firstLevel : 0;
  // Both ends are inclusive: 10 levels without a range give 0 to 9.
  last = options.levelRangeGiven ? options.lastLevel : count - 1;
  if (last >= count) {
    err << "blazerun: --balance: the level data has levels 0 to " << count - 1 << ", not " << first << "-" << last
        << "\n";
    return false;
  }
  return true;
}

// One run per level, rate and seed, each with a save folder (a copy of `start` as it stands for
// its level) in `scratch`. The longest levels start first, so that the last runs to finish are
// short ones. False, with the reason told, when a folder cannot be made.
bool PrepareBalanceRuns(const Options& options, const std::string& game, const std::string& scratch, int first,
                        int last, const std::vector<Series>& series, std::vector<BalanceRun>& runs,
                        std::vector<platform::ChildCommand>& commands, std::ostream& err) {
  // One save store makes every level's start, so the sealed file's key is derived once.
  const std::string start = scratch + "/start";
  platform::SaveStore store(start);
  const platform::SaveSettings pass = platform::SaveSettings::Aes(platform::build_config::kSavePassword);
  char frameTime[32];
  // Nine significant digits bring a float back exactly, so the child gets the very same frame
  // time.
  std::snprintf(frameTime, sizeof frameTime, "%.9g", double(options.frameTime));
  // The start folder is rewritten for each level and copied for its runs before the next level
  // overwrites it.
  for (int level = last; level >= first; --level) {
    try {
      store.Save("accept", true, "non");
      store.Save("level", std::uint16_t(level), "pass", pass);
      // Saves wait in memory until committed; the copies below are taken from the disk.
      if (!store.Commit())
        throw platform::SaveStoreError("the start of level " + std::to_string(level) + " was not written");
    } catch (const std::exception& e) {
      err << "blazerun: " << start << ": cannot prepare the runs' save folder: " << e.what() << "\n";
      return false;
    }
    for (const Series& one : series) {
      for (int k = 0; k < options.seeds; ++k) {
        BalanceRun run;
        run.level = level;
        // For a person the rate is noted just for the reports; the child gets the name instead.
        // The name must have a profile, since the result of the lookup is dereferenced.
        run.tapsPerSecond = one.player.empty() ? one.rate : FindPlayerProfile(one.player)->tapsPerSecond;
        run.player = one.player;
        // Each series plays a level with the same seeds, so their results can be compared: seed 1
        // with 3 seeds gives 1, 2 and 3.
        run.seed = options.seed + std::uint64_t(k);
        // Numbered by the run's place in `runs`, which makes the folder unique; children running
        // at once would otherwise share saves.
        const std::string folder = scratch + "/run-" + std::to_string(runs.size());
        try {
          platform::CopyFolder(start, folder);
        } catch (const std::exception& e) {
          err << "blazerun: " << e.what() << "\n";
          return false;
        }
        // One level is asked for; which one comes from the level saved in the copied folder.
        std::vector<std::string> args{game, "--headless", "--levels", "1", "--seed", std::to_string(run.seed)};
        if (one.player.empty()) args.insert(args.end(), {"--taps-per-second", Rate(one.rate)});
        else args.insert(args.end(), {"--player", one.player});
        args.insert(args.end(), {"--frame-time", frameTime, "--save-dir", folder});
        commands.push_back({std::move(args), folder + "/out.txt", folder + "/err.txt"});
        runs.push_back(run);
      }
    }
  }
  return true;
}

// Each run's result read back from its files, the runs that gave none told; their count.
int ReadBalanceRuns(std::vector<BalanceRun>& runs, const std::vector<platform::ChildCommand>& commands,
                    const std::vector<platform::ChildStatus>& statuses, std::ostream& err) {
  int errors = 0;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    runs[i] = ReadRun(runs[i], statuses[i], commands[i].stdoutFile, commands[i].stderrFile);
    if (runs[i].outcome == BalanceRun::Outcome::kError) {
      ++errors;
      err << "blazerun: level " << runs[i].level << " "
          << (runs[i].player.empty() ? "at " + Rate(runs[i].tapsPerSecond) + " taps/s" : "as " + runs[i].player)
          << ", seed " << runs[i].seed << ": no result (" << runs[i].error << ")\n";
    }
  }
  // Sorting comes after the reading, because it breaks the index match with `commands` and
  // `statuses`. The runs were planned from the highest level down, and this puts them in ascending
  // order for the CSV.
  std::sort(runs.begin(), runs.end(), [](const BalanceRun& a, const BalanceRun& b) {
    const int pa = PlayerOrder(a.player), pb = PlayerOrder(b.player);
    return std::tie(a.level, pa, a.tapsPerSecond, a.seed) < std::tie(b.level, pb, b.tapsPerSecond, b.seed);
  });
  return errors;
}

// One line per level: its wins at each rate, then as each person, and its verdict.
void PrintBalanceRows(const std::vector<BalanceRow>& rows, std::ostream& out) {
  // The inner loop moves `i` through one level's rows, so the outer one has no step of its own. A
  // line reads `level 2: wins 0/3 at 4 1/3 at 6 taps/s, 2/3 as NAME`, with the unit written once,
  // after the last rate.
  for (std::size_t i = 0; i < rows.size();) {
    std::ostringstream line;
    line << "level " << rows[i].level << ": wins";
    const std::string verdict = rows[i].verdict;
    const int level = rows[i].level;
    bool rates = false, people = false;
    for (; i < rows.size() && rows[i].level == level; ++i) {
      const BalanceRow& r = rows[i];
      if (r.player.empty()) {
        line << " " << r.wins << "/" << r.wins + r.fails << " at " << Rate(r.tapsPerSecond);
        rates = true;
        continue;
      }
      if (rates && !people) line << " taps/s,";
      line << (people ? ", " : " ") << r.wins << "/" << r.wins + r.fails << " as " << r.player;
      people = true;
    }
    if (rates && !people) line << " taps/s";
    if (!verdict.empty()) line << " (" << verdict << ")";
    out << line.str() << "\n";
  }
}

}  // namespace

// Returns 0 when each run gave a result, 1 when the report was written but some runs gave none, 2
// when the runs cannot be set up, kExitBadFile when an output cannot be written, and 128 plus the
// signal when stopped.
int RunBalance(const Options& options, const std::string& game, std::ostream& out, std::ostream& err) {
  const auto began = std::chrono::steady_clock::now();
  if (game.empty()) {
    err << "blazerun: --balance: cannot find the game's own executable to run\n";
    return 2;
  }
  int first = 0, last = 0;
  if (!BalanceLevels(options, first, last, err)) return 2;
  // The bot's rates (4, 6 and 8 unless told, or none when only people are asked for), then the
  // people.
  std::vector<float> rates = !options.tapRates.empty() ? options.tapRates
                             : options.players.empty() ? std::vector<float>{4, 6, 8}
                                                       : std::vector<float>{};
  // unique drops neighbours only, hence the sort first. A rate given twice would repeat the same
  // seeds and count double in its row: 8, 4, 8 becomes 4, 8.
  std::sort(rates.begin(), rates.end());
  rates.erase(std::unique(rates.begin(), rates.end()), rates.end());
  std::vector<Series> series;
  for (float r : rates) series.push_back({r, ""});
  std::vector<std::string> players = options.players;
  std::sort(players.begin(), players.end(),
            [](const std::string& a, const std::string& b) { return PlayerOrder(a) < PlayerOrder(b); });
  for (const std::string& p : players) series.push_back({0.0f, p});
  const int jobs = options.jobs > 0 ? options.jobs : platform::ProcessorCount();
  const ReportFiles files = ReportFilesOf(options.balance);
  // Before a single run: a report that could not be written would lose them all.
  if (!PrepareOutputs({files.base + ".csv", files.base + "-runs.csv", files.picture}, err)) return kExitBadFile;

  std::string scratch;
  try {
    scratch = platform::MakeScratchFolder("blazerun-balance-");
  } catch (const std::exception& e) {
    err << "blazerun: " << e.what() << "\n";
    return 2;
  }
  std::vector<BalanceRun> runs;
  std::vector<platform::ChildCommand> commands;
  if (!PrepareBalanceRuns(options, game, scratch, first, last, series, runs, commands, err)) {
    platform::RemoveFolder(scratch);
    return 2;
  }
  const std::vector<platform::ChildStatus> statuses = platform::RunChildren(commands, jobs);
  // Checked before the reading, as children cut short by the signal would show up as errors in a
  // report that looks complete. 128 + signal is the shell's convention: SIGINT, 2, gives 130.
  if (const int signal = platform::StopSignal::Received()) {
    platform::RemoveFolder(scratch);
    err << "blazerun: --balance stopped by " << platform::StopSignal::Name(signal) << "; no report written\n";
    return 128 + signal;
  }
  const int errors = ReadBalanceRuns(runs, commands, statuses, err);
  platform::RemoveFolder(scratch);
  const std::vector<BalanceRow> rows = SummariseBalance(runs);

  std::ostringstream subtitle;
  // Gives, for example, `10 levels x 3 tap rates and 2 people x 3 seeds (from 1), frame time
  // 0.0167 s`.
  subtitle << (last - first + 1) << " levels x ";
  if (!rates.empty()) subtitle << rates.size() << " tap rates" << (players.empty() ? "" : " and ");
  if (!players.empty()) subtitle << players.size() << " people";
  subtitle << " x " << options.seeds << " seeds (from " << options.seed << "), frame time "
           << Fixed(options.frameTime, 4) << " s";
  try {
    platform::WriteTextFile(files.base + ".csv", BalanceCsv(rows));
    platform::WriteTextFile(files.base + "-runs.csv", BalanceRunsCsv(runs));
    DrawBalanceChart(rows, series, files.picture, subtitle.str());
  } catch (const std::exception& e) {
    err << "blazerun: " << e.what() << "\n";
    return kExitBadFile;
  }
  PrintBalanceRows(rows, out);
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  out << "balance: " << runs.size() << " runs (" << subtitle.str() << ") in " << Fixed(elapsed, 2) << " s with "
      << std::min<std::size_t>(std::size_t(jobs), runs.size()) << " processes; " << files.base << ".csv, " << files.base
      << "-runs.csv, " << files.picture << "\n";
  return errors > 0 ? 1 : 0;
}

}  // namespace app
