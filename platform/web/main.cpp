// blazerun in the browser: the app with the page's arguments, and the calls the page makes of
// the running game. The page has already mounted the save folder and read it back from
// IndexedDB before main runs.
#include <emscripten.h>

#include <string>

#include "platform/app_entry.h"
#include "platform/frame_driver.h"

// The game's state as JSON, for the browser test.
extern "C" EMSCRIPTEN_KEEPALIVE const char* blaze_probe() {
  static std::string json;  // the page reads it before the next call
  json = platform::AppStateJson();
  return json.c_str();
}

// Ends the recording in its file: the page hands the file to the player.
extern "C" EMSCRIPTEN_KEEPALIVE int blaze_end_recording() { return platform::AppEndRecording(); }

int main(int argc, char** argv) {
  const int status = platform::AppMain(argc, argv);
  // The page says the game could not start; the console has said why.
  if (status != 0) platform::ReportStartFailed();
  return status;
}
