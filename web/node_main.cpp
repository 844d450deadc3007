// blazerun under node: the headless autoplay run of the desktop build, compiled to WebAssembly.
// It takes the desktop's options and plays headless, on the machine's own files (NODERAWFS): the
// same save folder and analytics log as a native run, so that either build can go on from the
// other's progress. There is no window, screenshot or level check here.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/headless_run.h"
#include "app/options.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto options = app::ParseOptions(args, error);
  if (!options) {
    std::fprintf(stderr, "blazerun: %s\n%s", error.c_str(), app::UsageText());
    return 2;
  }
  if (options->help) {
    std::fputs(app::UsageText(), stdout);
    return 0;
  }
  if (!options->screenshot.empty() || !options->checkLevels.empty()) {
    std::fprintf(stderr, "blazerun: the node build only plays headless (no --screenshot or --check-levels)\n");
    return 2;
  }
  return app::RunHeadless(*options, std::cout, std::cerr);
}
