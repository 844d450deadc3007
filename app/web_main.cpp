// blazerun in the browser: the window run, driven by the browser's main loop (the browser's
// main, in platform/web/, calls these). The page has already mounted the save folder and read it
// back from IndexedDB. Its address may ask for autoplay: "?autoplay&levels=N&seed=S&speed=K" has
// the bot play N levels and print the per-level lines to the console, K fixed frames to a drawn
// frame; "?record" has the run recorded into a file of the page's memory, which the page then
// offers as a download.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/modes/options.h"
#include "app/modes/replay.h"
#include "app/modes/windowed_run.h"
#include "combat/boss_manager.h"
#include "flow/player_setting.h"
#include "platform/app_entry.h"
#include "platform/crypto.h"
#include "platform/frame_driver.h"
#include "platform/output_files.h"
#include "platform/ui.h"
#include "player/player_controller.h"

namespace {

app::WindowedRun* gRun = nullptr;  // owned here for the page's life; the page's calls reach it
std::string gRecordFile;           // --record's file, in the page's memory
// The options, kept for a start that comes after AppMain has returned.
std::optional<app::Options> gOptions;
app::WindowedRunOptions gRunOptions;

// Builds the game and hands it to the browser's main loop; false when it could not be built (it
// has said why). The renderer and the window's context come with the first frame, once the
// page's canvas can draw: the game is built before that, while the browser may still be starting
// its GPU.
bool StartRun() {
  std::unique_ptr<app::WindowedRun> r = app::WindowedRun::Prepare(*gOptions, gRunOptions, std::cout, std::cerr);
  if (!r) return false;
  gRecordFile = gOptions->record;
  gRun = r.release();
  platform::DriveFrames(*gRun);  // returns at once: the browser calls the frame step
  return true;
}

}  // namespace

// The game's state for the browser test: the terms, the title, the player's position and state,
// the level and the result panels.
std::string platform::AppStateJson() {
  if (!gRun) return "{}";
  const app::GameScene& s = gRun->scene();
  const PlayerController& p = *s.player;
  return std::string("{\"terms\":") + (s.acceptTerms ? "true" : "false") +
         ",\"title\":" + (s.title->enabled() ? "true" : "false") + ",\"control\":" + (p.isControl ? "true" : "false") +
         ",\"rush\":" + (p.isRush ? "true" : "false") + ",\"power\":" + std::to_string(p.powerLevel) +
         ",\"bossHp\":" + std::to_string(s.boss->hp) + ",\"x\":" + std::to_string(p.transform().position().x) +
         ",\"level\":" + std::to_string(s.playerSetting->levelNum) +
         ",\"complete\":" + (s.completePanel->activeSelf() ? "true" : "false") +
         ",\"fail\":" + (s.failPanel->activeSelf() ? "true" : "false") +
         ",\"frame\":" + std::to_string(gRun->world().frameCount()) +
         ",\"recorded\":" + std::to_string(gRun->recorder() ? long(gRun->recorder()->replay().frames.size()) : -1L) +
         "}";
}

// The page hands the file to the player.
int platform::AppEndRecording() {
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
int platform::AppMain(int argc, char** argv) {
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
  gOptions = app::ParseOptions(args, error);
  if (!gOptions) {
    std::fprintf(stderr, "blazerun: %s\n", error.c_str());
    return 2;
  }
  gRunOptions = run;
  // A returning player's sealed save opens with its key, which the browser derives with its own
  // PBKDF2, answering later (the WebAssembly's takes several times as long, all on the page's
  // thread): the game is built once the key is there, and at once when no key is being derived.
  if (!gOptions->saveDir.empty() && PlayerSetting::DeriveKeysAhead(gOptions->saveDir) > 0) {
    platform::crypto::AfterKeysAhead([] {
      if (!StartRun()) platform::ReportStartFailed();
    });
    return 0;
  }
  return StartRun() ? 0 : 2;
}
