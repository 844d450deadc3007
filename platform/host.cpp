#include "platform/host.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <thread>

extern char** environ;

namespace platform {

bool IsSafeLink(const std::string& url) {
  if (url.rfind("https://", 0) != 0 || url.size() <= 8) return false;
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return false;
  return true;
}

bool Host::OpenLink(const std::string& url) {
  if (!IsSafeLink(url)) {
    std::fprintf(stderr, "blazerun: refused to open link \"%s\": only https links are opened\n", url.c_str());
    return false;
  }
  openedLinks.push_back(url);
  if (!launchOpener) return true;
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
