#include "platform/stop_signal.h"

#include <signal.h>

#include <csignal>
#include <initializer_list>

namespace platform {

namespace {
// Written only by the handler, which may do nothing else that is safe.
volatile std::sig_atomic_t received = 0;

extern "C" void OnStopSignal(int signal) { received = signal; }
}  // namespace

void StopSignal::Install() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // Blocking calls (a wait for window events, a sleep) return early, so the loop sees it at once.
  action.sa_flags = 0;
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaction(s, &action, nullptr);
}

int StopSignal::Received() { return received; }

const char* StopSignal::Name(int signal) {
  switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
  }
}

}  // namespace platform
