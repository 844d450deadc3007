#include "platform/stop_signal.h"

#include <pthread.h>
#include <signal.h>

#include <csignal>
#include <initializer_list>
#include <utility>

namespace platform {

namespace {
// Written only by the handler, which may do nothing else that is safe.
volatile std::sig_atomic_t received = 0;

extern "C" void OnStopSignal(int signal) { received = signal; }
constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};
}  // namespace

void StopSignal::Install() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // Blocking calls (a wait for window events, a sleep) return early, so the loop sees it at once.
  action.sa_flags = 0;
  for (int s : kStopSignals) sigaction(s, &action, nullptr);
}

void StopSignal::IgnoreFileSizeSignal() {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  sigaction(SIGXFSZ, &action, nullptr);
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

std::thread StopSignal::StartThread(std::function<void()> body) {
  sigset_t stops, saved;
  sigemptyset(&stops);
  for (int s : kStopSignals) sigaddset(&stops, s);
  pthread_sigmask(SIG_BLOCK, &stops, &saved);
  struct Restore {
    sigset_t& saved;
    ~Restore() { pthread_sigmask(SIG_SETMASK, &saved, nullptr); }
  } restore{saved};
  return std::thread(std::move(body));
}

}  // namespace platform
