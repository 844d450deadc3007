// blazerun in the browser: the window run, driven by the browser's main loop. The page has
// already mounted the save folder and read it back from IndexedDB before main runs. Its address
// may ask for autoplay: "?autoplay&levels=N&seed=S&speed=K" has the bot play N levels and print
// the per-level lines to the console, K fixed frames to a drawn frame; "?record" has the run
// recorded into a file of the page's memory, which the page then offers as a download.
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/replay.h"
#include "app/windowed_run.h"
#include "combat/boss_manager.h"
#include "flow/player_setting.h"
#include "platform/output_files.h"
#include "platform/ui.h"
#include "player/player_controller.h"

namespace {

app::WindowedRun* gRun = nullptr;  // owned here for the page's life; the main loop reaches it
std::string gRecordFile;           // --record's file, in the page's memory

void Frame() {
  if (!gRun->Frame()) {
    gRun->Finish();
    emscripten_cancel_main_loop();
    EM_ASM({ if (Module.blazeRunEnded) Module.blazeRunEnded(); });
  }
}

}  // namespace

// The game's state as JSON, for the browser test: the terms, the title, the player's position
// and state, the level and the result panels.
extern "C" EMSCRIPTEN_KEEPALIVE const char* blaze_probe() {
  static std::string json;
  if (!gRun) return "{}";
  const app::GameScene& s = gRun->scene();
  const PlayerController& p = *s.player;
  json = std::string("{\"terms\":") + (s.acceptTerms ? "true" : "false") +
         ",\"title\":" + (s.title->enabled() ? "true" : "false") +
         ",\"control\":" + (p.isControl ? "true" : "false") +
         ",\"rush\":" + (p.isRush ? "true" : "false") + ",\"power\":" + std::to_string(p.powerLevel) +
         ",\"bossHp\":" + std::to_string(s.boss->hp) +
         ",\"x\":" + std::to_string(p.transform().position().x) +
         ",\"level\":" + std::to_string(s.playerSetting->levelNum) +
         ",\"complete\":" + (s.completePanel->activeSelf() ? "true" : "false") +
         ",\"fail\":" + (s.failPanel->activeSelf() ? "true" : "false") +
         ",\"frame\":" + std::to_string(gRun->world().frameCount()) +
         ",\"recorded\":" + std::to_string(gRun->recorder() ? long(gRun->recorder()->replay().frames.size()) : -1L) +
         "}";
  return json.c_str();
}

// Writes the recording so far into its file and ends it there (the run plays on, unrecorded):
// the page hands the file to the player. Returns the frames written, or -1 when the run records
// nothing or the file cannot be written.
extern "C" EMSCRIPTEN_KEEPALIVE int blaze_end_recording() {
  app::ReplayRecorder* recorder = gRun ? gRun->recorder() : nullptr;
  if (!recorder) return -1;
  recorder->Stop();
  try {
    platform::WriteTextFile(gRecordFile, app::ReplayText(recorder->replay()));
  } catch (const std::exception& e) {
    std::cerr << "blazerun: " << e.what() << "\n";
    return -1;
  }
  return int(recorder->replay().frames.size());
}

// argv: "--save-dir /save" from the page, then the address's options as "--name value"; the
// address's "autoplay" and "speed" are taken here, the rest as on the command line.
int main(int argc, char** argv) {
  std::vector<std::string> args;
  app::WindowedRunOptions run;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--autoplay") {
      run.autoplay = true;
    } else if (a == "--speed" && i + 1 < argc) {
      run.stepsPerFrame = std::max(1, std::min(64, std::atoi(argv[++i])));
    } else {
      args.push_back(a);
    }
  }
  std::string error;
  auto options = app::ParseOptions(args, error);
  if (!options) {
    std::fprintf(stderr, "blazerun: %s\n", error.c_str());
    return 2;
  }
  std::unique_ptr<app::WindowedRun> r = app::WindowedRun::Open(*options, run, std::cout, std::cerr);
  if (!r) {
    EM_ASM({ if (Module.blazeFailed) Module.blazeFailed(); });
    return 2;
  }
  gRecordFile = options->record;
  gRun = r.release();
  EM_ASM({ if (Module.blazeStarted) Module.blazeStarted(); });
  // The browser calls the frame step once per display frame; main returns at once and the page
  // lives on.
  emscripten_set_main_loop(Frame, 0, 0);
  return 0;
}
