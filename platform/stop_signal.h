// A stop asked for from outside the game: SIGTERM, SIGINT or SIGHUP. The frame loops look at it
// once a frame and end as a closed window does, saving what is to be saved on the way out.
#pragma once

namespace platform {

class StopSignal {
 public:
  // Installs the handlers; the process's only signal state, set from the handler.
  static void Install();
  // The signal that asked for the stop, or 0.
  static int Received();
  static const char* Name(int signal);
};

}  // namespace platform
