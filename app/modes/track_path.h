// A run's path over a level: the character's place on the track, (x, z) in the level's own
// coordinates at build time (z = the level's distance less the track root's z at that moment).
// A replay fills it (replay_run.h); the level map draws it over the props (reports/level_map.h).
#pragma once

#include <vector>

#include "platform/math.h"

namespace app {

struct MapPath {
  std::vector<platform::Vec2> points;
};

}  // namespace app
