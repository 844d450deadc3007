// Command-line options of blazerun.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

// The ranges of the numbers a command line may give: what the game can play. A value outside is
// refused with the option's name and its range.
inline constexpr float kShortestFrameTime = 0.001f;      // 1000 frames a second; below, a run barely moves
inline constexpr float kLongestFrameTime = 1.0f / 3.0f;  // the world takes no longer frame than this
inline constexpr int kMostLevelsToPlay = 1000000;        // about two years of play at a minute a level
inline constexpr int kHighestLevelNumber = 65535;        // the saved level is a 16-bit number
inline constexpr float kMostTapsPerSecond = 100;         // a tap a frame and more at any frame rate a screen has
inline constexpr int kMostFrames = 4 * 60 * 60 * 60;     // 4 hours at 60 frames a second (a script's length too)
inline constexpr int kMostSeeds = 1000;
inline constexpr int kMostJobs = 1024;

struct Options {
  bool headless = false;
  bool help = false;
  int levels = 3;  // levels to play headless
  std::uint64_t seed = 1;
  bool seedGiven = false;          // a window run without --seed draws a fresh seed
  std::string saveDir;             // empty: the user's data folder for the game
  std::string analyticsUrl;        // --analytics-url URL: where events go; unset: the build's setting
  bool analyticsUrlGiven = false;  // an empty URL given sends nothing, whatever the build says
  float frameTime = 1.0f / 60.0f;  // seconds per headless frame
  float tapsPerSecond = 8.0f;      // boss-phase taps of the bot; 0: never tap
  std::string player;              // --player NAME: the bot plays as this person (app/modes/player_profile.h)
  std::string script;              // a pointer script instead of the bot
  std::string checkLevels;         // validate a level file and exit
  std::string screenshot;          // render offscreen and write a PNG
  int frames = 0;                  // frames before the screenshot; in a window, frames to play (0: no end)

  // Tools for the level designers (reports, not play).
  int mapFirst = -1, mapLast = -1;     // --level-map N or A-B: the levels to draw (-1: none)
  std::string mapFile;                 // the map's file; a range writes FILE-N.png for each level
  std::string levelFile;               // a level data file to draw instead of the game's own
  std::string mapsFolder;              // with --check-levels: write the map of every level here
  std::string balance;                 // --balance OUT: the balance report's files, OUT.csv and OUT.png
  bool levelRangeGiven = false;        // --levels A-B (for --balance)
  int firstLevel = 0, lastLevel = -1;  // levels of the balance report; -1: to the last one
  std::vector<float> tapRates;         // --taps-per-second LIST; empty: the single tapsPerSecond
  std::vector<std::string> players;    // --players LIST: balance runs as these people too
  int seeds = 3;                       // --seeds K: seeds seed .. seed + K - 1 for each balance run
  int jobs = 0;                        // --jobs N: balance runs side by side; 0: one per processor
  std::vector<std::string> funnel;     // --funnel LOG... OUT: the logs, then OUT

  // Exact replays.
  std::string record;    // --record FILE: write the run's input and state digests
  std::string replay;    // --replay FILE: play a recording back (headless unless --window)
  bool window = false;   // --window: play the replay in a window
  int digestEvery = 30;  // --digest-every N: frames between the recording's state digests
};

// The endpoint of analytics events: --analytics-url when given, else the build's setting.
std::string AnalyticsUrlOf(const Options& options);

// Parses argv; on a bad option returns nullopt and fills `error` with a message naming it.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);
const char* UsageText();
// The options of a command line, as the executables' main reads them: nothing, with the exit
// status set, when the command is answered already (the usage on a fault, 2; --help, 0).
std::optional<Options> OptionsOfCommandLine(int argc, char** argv, int& exitStatus);

}  // namespace app
