// ObstacleManager: a track hazard that cannot be destroyed; it may spin and slide sideways.
// All its tweens carry the id 20.
#pragma once

#include <cstdint>

#include "platform/scene.h"

namespace platform {
class Collider;
}

class PlayerController;

class ObstacleManager : public platform::Component {
 public:
  static constexpr int kTweenId = 20;
  // An ObstacleMove (core/scene_contract.h); anything else: no movement.
  std::uint8_t type = 0;

  void Move();
  void OnContact(platform::Collider& other) override;
  // The character, given by the builder so that scene start need not search for it.
  void Meet(PlayerController* player) { playerController_ = player; }

 protected:
  void OnSceneStart() override;
  void OnDisabled() override;

 private:
  PlayerController* playerController_ = nullptr;
};
