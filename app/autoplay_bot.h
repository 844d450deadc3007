// The built-in autoplay player of headless runs: taps the title, holds the pointer and steers
// towards the better gates and pickups and away from hazards, taps at a human rate in the boss
// phase, and presses the result panel's button when the runner asks for the next level.
#pragma once

#include <cstdint>
#include <vector>

#include "app/game_scene.h"
#include "platform/input.h"

namespace platform {
class World;
}

namespace app {

struct BotOptions {
  float tapsPerSecond = 8.0f;  // boss-phase taps; 0: never tap in the boss phase
  float steerSpeed = 4.0f;     // world units per second the bot moves the character at most
};

class AutoplayBot : public platform::InputSource {
 public:
  AutoplayBot(platform::World& world, const GameScene& scene, BotOptions options);
  void Sample(std::uint64_t frame, platform::InputFrame& out) override;

  // Set by the runner: press the shown result panel's button to go on to the next level.
  bool continueAfterResult = true;

 private:
  // The lane the character should run in, from the props ahead.
  float ChooseLane() const;
  void Tap(platform::InputFrame& out, platform::Vec2 at, float dt);
  platform::Vec2 CentreOf(const platform::Button& button) const;

  platform::World& world_;
  std::vector<const Pool*> propPools_;  // the gate, item and obstacle pools, in that order
  const GameScene& scene_;
  BotOptions options_;
  platform::Vec2 pointer_{540, 400};
  // The bot's timing is in seconds, so that it plays alike at every frame length.
  int tapPhase_ = 0;        // frames into the current tap on a control (title, panel); 0: none
  double tapDownFor_ = 0;   // seconds the current tap has held the pointer down
  double waitFor_ = 0;      // seconds to keep the pointer up before the next tap
  double tapClock_ = 0;     // boss-phase tap timer
  bool down_ = false;
  float lane_ = 0;
};

}  // namespace app
