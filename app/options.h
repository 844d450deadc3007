// Command-line options of blazerun.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct Options {
  bool headless = false;
  bool help = false;
  int levels = 3;                  // levels to play headless
  std::uint64_t seed = 1;
  bool seedGiven = false;          // a window run without --seed draws a fresh seed
  std::string saveDir;             // empty: the user's data folder for the game
  float frameTime = 1.0f / 60.0f;  // seconds per headless frame
  float tapsPerSecond = 8.0f;      // boss-phase taps of the bot; 0: never tap
  std::string player;              // --player NAME: the bot plays as this person (app/player_profile.h)
  std::string script;              // a pointer script instead of the bot
  std::string checkLevels;         // validate a level file and exit
  std::string screenshot;          // render offscreen and write a PNG
  int frames = 0;                  // frames before the screenshot; in a window, frames to play (0: no end)

  // Tools for the level designers (reports, not play).
  int mapFirst = -1, mapLast = -1; // --level-map N or A-B: the levels to draw (-1: none)
  std::string mapFile;             // the map's file; a range writes FILE-N.png for each level
  std::string levelFile;           // a level data file to draw instead of the game's own
  std::string mapsFolder;          // with --check-levels: write the map of every level here
  std::string balance;             // --balance OUT: the balance report's files, OUT.csv and OUT.png
  bool levelRangeGiven = false;    // --levels A-B (for --balance)
  int firstLevel = 0, lastLevel = -1;  // levels of the balance report; -1: to the last one
  std::vector<float> tapRates;     // --taps-per-second LIST; empty: the single tapsPerSecond
  std::vector<std::string> players;  // --players LIST: balance runs as these people too
  int seeds = 3;                   // --seeds K: seeds seed .. seed + K - 1 for each balance run
  int jobs = 0;                    // --jobs N: balance runs side by side; 0: one per processor
  std::vector<std::string> funnel; // --funnel LOG... OUT: the logs, then OUT

  // Exact replays.
  std::string record;              // --record FILE: write the run's input and state digests
  std::string replay;              // --replay FILE: play a recording back (headless unless --window)
  bool window = false;             // --window: play the replay in a window
  int digestEvery = 30;            // --digest-every N: frames between the recording's state digests
};

// Parses argv; on a bad option returns nullopt and fills `error` with a message naming it.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);
const char* UsageText();
// The options of a command line, as the executables' main reads them: nothing, with the exit
// status set, when the command is answered already (the usage on a fault, 2; --help, 0).
std::optional<Options> OptionsOfCommandLine(int argc, char** argv, int& exitStatus);

}  // namespace app
