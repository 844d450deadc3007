// EnemyManager: an enemy on the track, knocked away by one fireball (which gives the player one
// power level); it resets itself each time it comes from its pool.
#pragma once

#include "level/hazard_prop.h"
#include "platform/scene.h"
#include "platform/tween.h"

namespace platform {
class Collider;
}

class EnemyManager final : public HazardProp {
 public:
  EnemyManager() : HazardProp({.activeFireBall = true, .activePlayer = true}) {}

 protected:
  void OnEnabled() override;
  void OnFireBall(platform::GameObject& ball, platform::Collider* collider) override;
  void OnPlayer(platform::Collider* collider) override;

 private:
  platform::Tween removalCall_;  // the pending removal 3 s after a knock-away
};
