// blazerun on the desktop: the game in a window where there is a display; headless autoplay
// where there is none (or with --headless). The desktop's main (platform/desktop/) calls it.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/modes/command_files.h"
#include "app/modes/headless_run.h"
#include "app/modes/options.h"
#include "app/modes/replay_run.h"
#include "app/modes/screenshot_run.h"
#include "app/modes/windowed_run.h"
#include "app/reports/balance_report.h"
#include "app/reports/funnel_report.h"
#include "app/reports/level_map.h"
#include "level/level_data.h"
#include "platform/app_entry.h"
#include "platform/child_process.h"
#include "platform/stop_signal.h"
#include "platform/target.h"

int platform::AppMain(int argc, char** argv) {
  platform::StopSignal::IgnoreFileSizeSignal();
  int exitStatus = 0;
  auto options = app::OptionsOfCommandLine(argc, argv, exitStatus);
  if (!options) return exitStatus;
  if (const int status = app::CheckCommandFiles(*options, std::cerr); status != app::kExitDone) return status;
  if (!options->replay.empty()) {
    platform::StopSignal::Install();
    if (options->mapFirst >= 0) return app::RunReplayLevelMap(*options, std::cout, std::cerr);
    if (options->window && !HasDisplay()) {
      std::fprintf(stderr, "blazerun: no display found for --window\n");
      return app::kExitBadUsage;
    }
    return app::RunReplay(*options, std::cout, std::cerr);
  }
  if (!options->mapsFolder.empty())
    return app::RunCheckLevelsWithMaps(options->checkLevels, options->mapsFolder, std::cout, std::cerr);
  if (!options->checkLevels.empty()) return RunCheckLevels(options->checkLevels);
  if (options->mapFirst >= 0)
    return app::RunLevelMap(options->mapFirst, options->mapLast, options->mapFile, options->levelFile, std::cout,
                            std::cerr);
  if (!options->funnel.empty()) return app::RunFunnel(options->funnel, std::cout, std::cerr);
  if (!options->balance.empty()) {
    // A stop ends the runs under way and writes no report.
    platform::StopSignal::Install();
    return app::RunBalance(*options, platform::OwnExecutablePath(), std::cout, std::cerr);
  }
  if (!options->screenshot.empty()) return app::RunScreenshot(*options, std::cout, std::cerr);
  if (!options->headless && !HasDisplay()) {
    std::fprintf(stderr, "blazerun: no display found; playing headless with the autoplay player\n");
    options->headless = true;
  }
  // A stop from outside ends the run as closing the window does: at once, with progress kept.
  platform::StopSignal::Install();
  if (!options->headless) return app::RunWindowed(*options, std::cout, std::cerr);
  return app::RunHeadless(*options, std::cout, std::cerr);
}
