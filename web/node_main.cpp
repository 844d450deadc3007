// blazerun under node: the headless autoplay run of the desktop build, compiled to WebAssembly.
// It takes the desktop's options and plays headless, on the machine's own files (NODERAWFS): the
// same save folder and analytics log as a native run, so that either build can go on from the
// other's progress. A recording (--replay) plays back headless, as on the desktop. There is no
// window, screenshot or level check here.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/modes/command_files.h"
#include "app/modes/headless_run.h"
#include "app/modes/options.h"
#include "app/modes/replay_run.h"

int main(int argc, char** argv) {
  int exitStatus = 0;
  auto options = app::OptionsOfCommandLine(argc, argv, exitStatus);
  if (!options) return exitStatus;
  if (const int status = app::CheckCommandFiles(*options, std::cerr); status != app::kExitDone) return status;
  if (!options->screenshot.empty() || !options->checkLevels.empty()) {
    std::fprintf(stderr, "blazerun: the node build only plays headless (no --screenshot or --check-levels)\n");
    return 2;
  }
  if (!options->replay.empty()) {
    if (options->window || options->mapFirst >= 0) {
      std::fprintf(stderr,
                   "blazerun: the node build plays a recording back headless only (no --window or --level-map)\n");
      return 2;
    }
    return app::RunReplay(*options, std::cout, std::cerr);
  }
  return app::RunHeadless(*options, std::cout, std::cerr);
}
