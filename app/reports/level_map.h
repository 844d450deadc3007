// Level maps: one level drawn from above for its designer. The track runs up the picture from
// the character's start (bottom) to the goal line and the boss stage (top); every prop is drawn
// where the builder places it, by kind, with its value, beside a legend and the level number.
// x is stretched against z so that the lanes stay apart on a long track.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "app/modes/options.h"
#include "app/modes/track_path.h"
#include "level/level_data.h"
#include "platform/math.h"

namespace platform {
class PlotCanvas;
}

namespace app {

// What a prop code places, as the level builder decodes it.
struct PropKind {
  enum Source { kSkipped, kGate, kTripleGate, kItem, kObstacle } source = kSkipped;
  int pool = -1;  // the pool within its source; -1 for skipped codes and the triple gate
};
PropKind KindOfCode(std::uint8_t code);

// Where things land on the picture of one level.
class MapLayout {
 public:
  explicit MapLayout(const Level& level);
  // Pixel of a track place (x across, z along the track).
  platform::Vec2 ToPixel(float x, float z) const;
  float pixelsPerX() const { return kPixelsPerX; }
  float pixelsPerZ() const { return kPixelsPerZ; }
  int width() const { return width_; }
  int height() const { return height_; }
  float goalZ() const { return goalZ_; }  // the goal line
  float bossZ() const { return bossZ_; }  // the boss on its stage

  static constexpr float kPixelsPerX = 70.0f;
  static constexpr float kPixelsPerZ = 14.0f;
  static constexpr float kHalfWidthShown = 3.2f;  // x from -3.2 to 3.2 is drawn

 private:
  float goalZ_, bossZ_, topZ_;
  int width_, height_;
};

// Colour a prop of this kind is drawn in (the legend's swatch).
platform::Vec3 MapColour(const PropKind& kind);
constexpr platform::Vec3 kMapTrackColour{0.80f, 0.78f, 0.74f};
constexpr platform::Vec3 kMapPathColour{0.05f, 0.55f, 0.75f};

// Draws level `number` onto a canvas of the layout's size; `path` may be null.
void DrawLevelMap(platform::PlotCanvas& canvas, const Level& level, int number, const MapPath* path = nullptr);
// Draws and writes one level's map (PNG, or SVG for a ".svg" path). Throws std::runtime_error
// naming the file when it cannot be written.
void WriteLevelMap(const std::string& file, const Level& level, int number, const MapPath* path = nullptr);

// The file of level n when a range is drawn: "maps/level.png" -> "maps/level-7.png".
std::string RangeFileName(const std::string& file, int n);

// `blazerun --level-map N|A-B FILE [--level-file LEVELS]`: the game's level data unless a file
// is named. Returns the exit code (0: every map written; 1: bad level data, level or file).
int RunLevelMap(int first, int last, const std::string& file, const std::string& levelFile, std::ostream& out,
                std::ostream& err);
// `blazerun --replay FILE --level-map N MAP`: the player's path through level N drawn on its map.
int RunReplayLevelMap(const Options& options, std::ostream& out, std::ostream& err);
// `blazerun --check-levels FILE --maps DIR`: the check, then, when the file is sound, the map of
// every level into DIR as level-NN.png. Returns the check's exit code, or 1 when a map fails.
int RunCheckLevelsWithMaps(const std::string& file, const std::string& folder, std::ostream& out, std::ostream& err);

}  // namespace app
