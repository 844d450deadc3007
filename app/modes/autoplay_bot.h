// The built-in autoplay player of headless runs: taps the title, holds the pointer and steers
// towards the better gates and pickups and away from hazards, taps at a human rate in the boss
// phase, and presses the result panel's button when the runner asks for the next level. Given a
// player profile it plays as that person would: late, a little off its lane, now and then
// through the worse gate, lifting the finger at times, tapping unevenly at a human rate.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "app/modes/player_profile.h"
#include "app/scene/game_scene.h"
#include "platform/input.h"
#include "platform/random.h"

namespace platform {
class World;
}

namespace app {

struct BotOptions {
  float tapsPerSecond = 8.0f;             // boss-phase taps; 0: never tap in the boss phase
  float steerSpeed = 4.0f;                // world units per second the bot moves the character at most
  const PlayerProfile* player = nullptr;  // play as this person; nullptr: the perfect player
  std::uint64_t seed = 1;                 // the person's own draws (the game's are the world's)
};

class AutoplayBot : public platform::InputSource {
 public:
  AutoplayBot(platform::World& world, const GameScene& scene, BotOptions options);
  void Sample(std::uint64_t frame, platform::InputFrame& out) override;

  // Set by the runner: press the shown result panel's button to go on to the next level.
  bool continueAfterResult = true;

 private:
  // The lane the character should run in, from the props ahead.
  float ChooseLane();
  void Tap(platform::InputFrame& out, platform::Vec2 at, float dt);
  platform::Vec2 CentreOf(const platform::Button& button) const;
  // A person's play: the run with its delay, aim and lifts, and the boss phase's taps.
  void PersonRun(platform::InputFrame& out, float dt);
  void PersonBossTaps(platform::InputFrame& out, float dt);
  void PersonReset();
  bool MisreadsGateRow(float trackZ);
  float Gauss();

  platform::World& world_;
  std::vector<const Pool*> propPools_;  // the gate, item and obstacle pools, in that order
  const GameScene& scene_;
  BotOptions options_;
  platform::Vec2 pointer_{540, 400};
  // The bot's timing is in seconds, so that it plays alike at every frame length.
  int tapPhase_ = 0;       // frames into the current tap on a control (title, panel); 0: none
  double tapDownFor_ = 0;  // seconds the current tap has held the pointer down
  double waitFor_ = 0;     // seconds to keep the pointer up before the next tap
  double tapClock_ = 0;    // boss-phase tap timer
  bool down_ = false;
  float lane_ = 0;

  // A person's state; unused by the perfect player.
  platform::Random rng_;
  double clock_ = 0;  // seconds since the level's run began
  struct Planned {
    double at;
    float lane;
  };
  static constexpr std::size_t kPlanned = 1024;  // lanes planned over the reaction delay
  std::array<Planned, kPlanned> planned_{};
  std::size_t plannedHead_ = 0, plannedCount_ = 0;
  float aimedLane_ = 0, aimError_ = 0;
  double liftUntil_ = -1, nextLiftAt_ = 0;
  // Gate rows (by their place on the track) and whether the person misreads each.
  struct GateRow {
    int key;
    bool misread;
  };
  std::array<GateRow, 64> gateRows_{};
  std::size_t gateRowCount_ = 0;
  double bossClock_ = -1;  // seconds into the boss phase; below 0: not in it
  double nextTapAt_ = 0, tapUpAt_ = -1;
  int pendingPresses_ = 0;
};

}  // namespace app
