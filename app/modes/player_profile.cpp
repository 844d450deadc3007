#include "app/modes/player_profile.h"

#include <array>

namespace app {

namespace {

// Sources of the figures: see the header.
constexpr std::array<PlayerProfile, 3> kProfiles{{
    // name      react  aim sd  steer  worse  taps  jitter  hold           lift every, for
    {"casual", 0.32, 0.22f, 3.0f, 0.20f, 5.0f, 0.15f, 0.012, 0.120, 9.0, 0.45},
    {"average", 0.25, 0.14f, 3.5f, 0.10f, 5.5f, 0.10f, 0.010, 0.100, 15.0, 0.35},
    {"skilled", 0.20, 0.07f, 4.0f, 0.03f, 6.5f, 0.06f, 0.008, 0.080, 0.0, 0.0},
}};

}  // namespace

std::span<const PlayerProfile> PlayerProfiles() { return kProfiles; }

const PlayerProfile* FindPlayerProfile(std::string_view name) {
  for (const PlayerProfile& p : kProfiles)
    if (p.name == name) return &p;
  return nullptr;
}

}  // namespace app
