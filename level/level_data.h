// LevelData, Level, Prop: the level format, its loader and its validator.
//
// The levels are data: one JSON asset at the resource path "LevelData/LevelDataA" lists every
// level. The builder indexes pools and levels without checks, so the loader refuses any data that
// would make it index past what the scene holds; each problem is one message naming the file,
// the level index (0-based, as levelNum counts) and the prop index within that level.
//
// File shape (one prop per line keeps it readable and diffable):
//   {"levelList": [
//     {"note": "what the level teaches", "distance": 60, "goal": 30, "propList": [
//       {"type": 30, "pos": [0.9, 0, 14], "value": 5},
//       ...]}]}
// "note" is optional and ignored; any other unknown field is refused (it is most likely a typo).
// Only whitespace may follow the document. A prop whose code places nothing (0 to 29) is
// skipped in play, so it is only warned about.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "core/scene_contract.h"
#include "platform/math.h"

namespace platform {
class Resources;
}

struct Prop {
  std::uint8_t type = 0;    // prop code (the table in core/scene_contract.h)
  platform::Vec3 pos{};     // world position at build time
  std::uint16_t value = 0;  // gate number (low 8 bits, signed), stand count, fuel Lv, movement
};

struct Level {
  float distance = 0;     // world z of the track root at build time; the run to the goal takes distance / 3 s
  std::uint8_t goal = 0;  // local z of the boss stage inside the track root
  std::vector<Prop> propList;
};

struct LevelData {
  std::vector<Level> levelList;  // index = level number
};

// The pools a scene offers, as the validator needs to know them.
struct ScenePools {
  int gatePools = 0;
  int itemPools = 0;
  int obstaclePools = 0;
  bool hasTripleGate = false;
};

// The pools of the game scene, which the scene assembly builds (the code table is in
// core/scene_contract.h).
inline constexpr ScenePools kScenePools{int(kGatePools), item_pool::kCount, obstacle_pool::kCount, true};

// Footprint the authored levels are laid out for: the widest x half-extent of each obstacle
// pool's model, spin included (a saw or fan turns in the x-y plane, so its radius counts). The
// scene's models stay within these; the clear lanes of the shipped levels rely on it.
inline constexpr float kObstacleHalfWidth[obstacle_pool::kCount] = {0.35f, 0.5f, 0.9f, 0.35f, 0.5f};
inline constexpr float kStandHalfWidth = 0.5f;
inline constexpr float kGateHalfWidth = 0.8f;      // every gate but the wide one, and the triple gate
inline constexpr float kWideGateHalfWidth = 1.8f;  // kWideGatePool spans the track
// Held items sit this far above their stand's base; the stand drops them to y = 0.
inline constexpr float kHeldItemHeight = 0.6f;

inline constexpr std::size_t kMinLevelCount = 30;  // the level order visits levels 0 to 29

// What the game can play, and sizes that keep a damaged or runaway file from taking the memory:
// a level runs more than 0 and at most kLongestTrack to its goal; a prop stands on the track
// (x within kTrackHalfWidth), between the start and the goal (0 <= z <= distance), within the
// character's reach (0 <= y <= kCharacterHeight). A level holds at most kMostProps (more than
// every prop pool of the scene holds together, 17 pools of 40 copies), a file at most
// kMostLevels and kMostLevelFileBytes (25 times the shipped file; its parse takes about 40 times
// a file's size in memory: about 85 MB at the bound).
inline constexpr std::size_t kMostLevels = 1000;
inline constexpr std::size_t kMostProps = 1000;
inline constexpr std::size_t kMostLevelFileBytes = 2 * 1024 * 1024;
inline constexpr const char* kLevelDataResource = "LevelData/LevelDataA";

struct LevelDataResult {
  LevelData data;                     // complete only when problems is empty
  std::vector<std::string> problems;  // one message per problem, in file order
  std::vector<std::string> warnings;  // props the game skips in play: told, not refused
  bool ok() const { return problems.empty(); }
};

// Parses and validates level data text; source names the file in every message.
LevelDataResult ParseLevelData(std::string_view text, std::string_view source, const ScenePools& pools = kScenePools);

// The checks that need no JSON: level count, distances, prop codes and places, stands and their
// items. Props whose codes place nothing (0 to 29) are no problem; they go to warnings when it
// is given.
std::vector<std::string> ValidateLevelData(const LevelData& data, std::string_view source,
                                           const ScenePools& pools = kScenePools,
                                           std::vector<std::string>* warnings = nullptr);

// Loads a resource (default: the game's level data) through the runtime's resource loader.
LevelDataResult LoadLevelData(const platform::Resources& resources, std::string_view resourcePath = kLevelDataResource,
                              const ScenePools& pools = kScenePools);

// The most copies of each pool one level draws at once (stands' held items included); the
// scene's pools need at least this maxCount.
struct PoolNeeds {
  std::vector<int> gate, item, obstacle;  // indexed by pool
};
PoolNeeds MaxPoolNeeds(const LevelData& data, const ScenePools& pools = kScenePools);

// `blazerun --check-levels FILE`: prints every problem and warning of the file to err, and a
// one-line OK summary to out when it has no problems. Returns 0 when the file is sound (warnings
// included), 1 otherwise.
int RunCheckLevels(const std::string& file, std::ostream& out, std::ostream& err);
int RunCheckLevels(const std::string& file);  // to stdout and stderr
