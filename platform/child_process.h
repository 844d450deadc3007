// Child processes for the reports that play many runs side by side: the game's own executable,
// scratch folders for the children's save folders, and a runner that keeps at most N children
// going at once.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct ChildCommand {
  std::vector<std::string> args;  // args[0] is the program's path
  std::string stdoutFile;         // the child's standard output goes here (created or emptied)
  std::string stderrFile;         // and its standard error here
};

// Exit status of a child: its exit code; 128 + the signal that ended it; 127 when it could not be
// started (the reason is in its stderrFile).
using ChildStatus = int;

// Runs every command, at most `jobs` (>= 1) at a time, and waits for all of them. `finished` is
// called in the parent after each child ends, with the command's index and its status. After a
// stop signal (platform/stop_signal.h) no further child starts and the running ones get SIGTERM;
// commands never started get status -1. Returns the statuses in command order.
std::vector<ChildStatus> RunChildren(const std::vector<ChildCommand>& commands, int jobs,
                                     const std::function<void(std::size_t, ChildStatus)>& finished = {});

// The path of the running executable; empty when it cannot be found.
std::string OwnExecutablePath();
// The number of processors, at least 1.
int ProcessorCount();

// A fresh, empty folder under the system's temporary folder, its name starting with `prefix`.
// Throws std::runtime_error when it cannot be made.
std::string MakeScratchFolder(std::string_view prefix);
// Copies the files directly in folder `from` into folder `to`, made as needed. Throws
// std::runtime_error naming the folder when it cannot.
void CopyFolder(const std::string& from, const std::string& to);
// Removes a folder and everything in it; quietly does nothing when it is gone already.
void RemoveFolder(const std::string& path);

}  // namespace platform
