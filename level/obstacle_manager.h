// ObstacleManager: a track hazard that cannot be destroyed; it may spin and slide sideways.
// All its tweens carry the id 20.
#pragma once

#include <cstdint>

#include "level/hazard_prop.h"
#include "platform/scene.h"

namespace platform {
class Collider;
}

class ObstacleManager final : public HazardProp {
 public:
  ObstacleManager() : HazardProp({.activeFireBall = false, .activePlayer = true}) {}

  static constexpr int kTweenId = 20;
  // An ObstacleMove (core/scene_contract.h); anything else: no movement.
  std::uint8_t type = 0;

  void Move();

 protected:
  void OnDisabled() override;
  void OnFireBall(platform::GameObject& ball, platform::Collider* collider) override;
  void OnPlayer(platform::Collider* collider) override;
  // The game manager is looked up by tag at each such contact.
  void OnAssist(platform::GameObject& assistant, platform::Collider* collider) override;
};
