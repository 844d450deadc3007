// A stop asked for from outside the game: SIGTERM, SIGINT or SIGHUP. The frame loops look at it
// once a frame and end as a closed window does, saving what is to be saved on the way out (the
// save store commits what is left when the world goes).
#pragma once

#include <functional>
#include <thread>

namespace platform {

class StopSignal {
 public:
  // Installs the handlers; the process's only signal state, set from the handler.
  static void Install();
  // The signal that asked for the stop, or 0.
  static int Received();
  static const char* Name(int signal);
  // Starts `body` on a thread that never takes the stop signals (the mask is inherited at the
  // start, so there is no moment at which it could): they reach the game thread, where they cut
  // a blocking wait short and the loop sees them at once.
  static std::thread StartThread(std::function<void()> body);
  // A write past the file-size limit (RLIMIT_FSIZE, `ulimit -f`) fails with EFBIG, as one on a
  // full disk does, instead of ending the process by SIGXFSZ: every writer reports a failed write
  // and the game plays on. Set once, at the start of the process, for every kind of run.
  static void IgnoreFileSizeSignal();
};

}  // namespace platform
