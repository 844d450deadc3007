#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <thread>

#include "platform/link_opener.h"

extern char** environ;

namespace platform {

bool LaunchLink(const std::string& url) {
  // Spawned directly (no shell), the link as one argument.
  const char* argv[] = {"xdg-open", url.c_str(), nullptr};
  pid_t pid;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
    std::fprintf(stderr, "blazerun: could not start xdg-open for %s\n", url.c_str());
    return false;
  }
  // Reaped by a small waiter thread, so the game never blocks on the opener and no zombie is left.
  // Waiting for this one pid leaves every other child of the process to its own owner (unlike
  // ignoring SIGCHLD, which would change waitpid for the whole process).
  try {
    std::thread([pid] {
      int status;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    int status;
    waitpid(pid, &status, WNOHANG);
  }
  return true;
}

}  // namespace platform
