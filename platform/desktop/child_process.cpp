// Child processes on POSIX. Implements: fork and exec with the child's output sent to files
// (opened before the fork, so the child does nothing between fork and exec but dup2 and exec),
// a wait for whichever child ends first, SIGTERM to the running ones after a stop signal, the
// executable's path from /proc/self/exe, and scratch folders made with mkdtemp and copied.
#include "platform/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <thread>

#include "platform/stop_signal.h"

namespace platform {

namespace {

ChildStatus StatusOf(int wstatus) {
  if (WIFEXITED(wstatus)) return WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) return 128 + WTERMSIG(wstatus);
  return 127;
}

// Starts one child; returns its pid, or -1 with the reason written into its stderr file.
pid_t Start(const ChildCommand& c) {
  const int out = ::open(c.stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int err = ::open(c.stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  std::vector<char*> argv;
  for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (out >= 0 && err >= 0 && !c.args.empty()) pid = ::fork();
  if (pid == 0) {
    // dup2 clears close-on-exec on the copies, so only standard output and error stay open.
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    ::execv(argv[0], argv.data());
    const char* reason = std::strerror(errno);
    [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, "cannot start the program: ", 26);
    n = ::write(STDERR_FILENO, reason, std::strlen(reason));
    ::_exit(127);
  }
  if (pid < 0 && err >= 0) {
    const std::string reason = std::string("cannot start ") + (c.args.empty() ? "nothing" : c.args[0]) + ": " +
                               (c.args.empty() ? "no program given" : std::strerror(errno)) + "\n";
    [[maybe_unused]] ssize_t n = ::write(err, reason.data(), reason.size());
  }
  if (out >= 0) ::close(out);
  if (err >= 0) ::close(err);
  return pid;
}

}  // namespace

std::vector<ChildStatus> RunChildren(const std::vector<ChildCommand>& commands, int jobs,
                                     const std::function<void(std::size_t, ChildStatus)>& finished) {
  std::vector<ChildStatus> statuses(commands.size(), -1);
  std::map<pid_t, std::size_t> running;
  std::size_t next = 0;
  bool stopping = false;
  if (jobs < 1) jobs = 1;
  while (true) {
    if (!stopping && StopSignal::Received()) {
      stopping = true;
      for (const auto& [pid, index] : running) ::kill(pid, SIGTERM);
    }
    while (!stopping && next < commands.size() && static_cast<int>(running.size()) < jobs) {
      const std::size_t index = next++;
      const pid_t pid = Start(commands[index]);
      if (pid < 0) {
        statuses[index] = 127;
        if (finished) finished(index, 127);
      } else {
        running[pid] = index;
      }
    }
    if (running.empty()) break;
    int wstatus = 0;
    const pid_t pid = ::waitpid(-1, &wstatus, 0);
    if (pid < 0) {
      if (errno == EINTR) continue;  // a stop signal: handled at the top of the loop
      break;                         // no children left to wait for
    }
    const auto it = running.find(pid);
    if (it == running.end()) continue;  // not one of ours
    statuses[it->second] = StatusOf(wstatus);
    const std::size_t index = it->second;
    running.erase(it);
    if (finished) finished(index, statuses[index]);
  }
  return statuses;
}

std::string OwnExecutablePath() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : self.string();
}

int ProcessorCount() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<int>(n);
}

std::string MakeScratchFolder(std::string_view prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) {
    throw std::runtime_error(pattern + ": cannot make a scratch folder (" + std::strerror(errno) + ")");
  }
  return pattern;
}

void CopyFolder(const std::string& from, const std::string& to) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(to, ec);
  for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec) || ec) continue;
    fs::copy_file(it->path(), fs::path(to) / it->path().filename(), fs::copy_options::overwrite_existing, ec);
  }
  if (ec) throw std::runtime_error(to + ": cannot copy " + from + " into it (" + ec.message() + ")");
}

void RemoveFolder(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

}  // namespace platform
