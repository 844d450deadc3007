// `blazerun --replay FILE`: a recording played back, headless or in a window, with its state
// digests checked; and the path it takes drawn over a level's map.
#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "app/modes/options.h"
#include "app/modes/replay.h"
#include "app/modes/track_path.h"
#include "platform/replay_files.h"

namespace app {

// Reads and parses a recording; false after telling `err` why not.
bool LoadReplay(const std::string& file, Replay& replay, std::ostream& err);

// Where a replay keeps its saves: the folder given (which must hold no saves, so that a player's
// own progress is never overwritten) or a scratch folder of its own. The recording's start saves
// are written there.
class ReplaySaves {
 public:
  // Throws std::runtime_error with the reason.
  ReplaySaves(const std::string& given, const Replay& replay);
  const std::string& folder() const { return folder_; }

 private:
  std::unique_ptr<platform::ScratchFolder> scratch_;
  std::string folder_;
};

// Returns the exit code: 0 when the replay went as recorded; 1 when the recording cannot be read,
// is damaged, was made by another build or with other level data, or its --save-dir holds saves;
// 2 when the game cannot start; 4 when a state digest differs.
int RunReplay(const Options& options, std::ostream& out, std::ostream& err);
// The place on the track (x across, z from the start) of the character in every frame of the
// replay in which it runs level `level` (0-based), whose goal line is at `goalZ`. Empty when
// the replay never runs that level; nullopt after telling `err` why the replay cannot start.
std::optional<MapPath> RecordedPath(const Options& options, const Replay& replay, int level, float goalZ,
                                    std::ostream& err);

}  // namespace app
