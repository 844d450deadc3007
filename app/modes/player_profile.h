// Models of people for the autoplay bot: how late a person reacts, how well they steer, how
// often they misread a gate, how fast and how evenly they tap, and how they hold the finger.
//
// The figures, and where they come from:
//   - Reaction: a simple visual reaction takes about 0.2 to 0.3 s (Welford's and Kosinski's
//     reviews of reaction-time studies: about 0.19 to 0.25 s for young adults; longer with
//     distraction or age). A runner's choice of lane is a choice reaction, so each profile
//     sits at or a little above the simple figure: 0.20 s for a practised player, 0.25 s on
//     average, 0.32 s for a casual one.
//   - Tapping: sustained tapping with one finger runs about 5 to 7 taps a second (the finger
//     tapping test's norms: about 50 to 65 taps in 10 s for the index finger of healthy
//     adults, the slower hand and older people nearer 45). Taps between the beats vary by about
//     5 to 15 % of the interval (the standard deviation of the inter-tap interval in paced and
//     unpaced tapping studies); a casual player is the least even.
//   - Touch: a tap on a touch screen keeps the finger down for about 50 to 120 ms (measured
//     touch durations of phone taps); the shortest fall inside one frame at 60 frames a second.
//   - Steering error, misread gates and lifting the finger are this game's own estimates, set
//     so that a casual player misses now and then and a practised one rarely.
#pragma once

#include <span>
#include <string_view>

namespace app {

struct PlayerProfile {
  std::string_view name;
  double reactionSeconds;         // from a change on the track (or the boss fight's start) to the response
  float steerErrorSd;             // world units: the spread of where the player aims against the lane meant
  float steerSpeed;               // world units a second at most
  float worseGateChance;          // chance, per gate row, of taking the worse gate
  float tapsPerSecond;            // the boss phase's mean tap rate
  float tapJitter;                // the standard deviation of a tap's interval, as a share of the mean
  double tapHoldMin, tapHoldMax;  // seconds a tap keeps the finger down (uniform between)
  double liftEverySeconds;        // on average, seconds of running between lifts of the finger; 0: never
  double liftSeconds;             // how long a lift keeps the finger up
};

// Every profile, in the order of their skill; the one place their figures are stated.
std::span<const PlayerProfile> PlayerProfiles();
// The profile of that name; nullptr when there is none.
const PlayerProfile* FindPlayerProfile(std::string_view name);

}  // namespace app
