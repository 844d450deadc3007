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
  std::string script;              // a pointer script instead of the bot
  std::string checkLevels;         // validate a level file and exit
  std::string screenshot;          // render offscreen and write a PNG
  int frames = 0;                  // frames before the screenshot; in a window, frames to play (0: no end)
};

// Parses argv; on a bad option returns nullopt and fills `error` with a message naming it.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);
const char* UsageText();

}  // namespace app
