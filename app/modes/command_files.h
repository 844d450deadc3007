// The files a command line names, checked before the work they are for starts: an output that
// cannot be written, or a pointer script that cannot be read, is told at once instead of after
// a whole run whose result it would lose.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "app/modes/options.h"

namespace app {

// The exit statuses of blazerun, one rule for every command.
inline constexpr int kExitDone = 0;
inline constexpr int kExitBadFile = 1;   // a file it was given cannot be read, written or used
inline constexpr int kExitBadUsage = 2;  // the command line is wrong, or the game cannot start
inline constexpr int kExitStuck = 3;     // a headless level did not end in time
inline constexpr int kExitReplayWentAnotherWay = 4;

// Readies every output file in `files` (their folders made as needed). False after telling
// `err` which one cannot be written and why.
bool PrepareOutputs(const std::vector<std::string>& files, std::ostream& err);

// The checks of a run's own files (the recording, the screenshot, the pointer script); the
// report tools check theirs once they know their names. Returns kExitDone, or kExitBadFile after
// telling `err` why.
int CheckCommandFiles(const Options& options, std::ostream& err);

}  // namespace app
