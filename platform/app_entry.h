// What the app gives the backends. Each target's `main` (platform/desktop/main.cpp,
// platform/web/main.cpp) is only the door: it calls these, so that the app never names a
// backend.
#pragma once

#include <string>

namespace platform {

// The program, with the command line (in the browser: the page's save folder and its address's
// options). Returns the exit status; in the browser 0 once the run is handed to the main loop.
int AppMain(int argc, char** argv);

// Asked by the browser's page of the running game (the page's tests, its recording's download):
// the game's state as one JSON object ("{}" before the run has started);
std::string AppStateJson();
// and the recording so far written into its file and ended there (the run plays on,
// unrecorded): the frames written, or -1 when the run records nothing or the file cannot be
// written.
int AppEndRecording();

}  // namespace platform
