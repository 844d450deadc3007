// EnemyManager: an enemy on the track, knocked away by one fireball (which gives the player one
// power level); it resets itself each time it comes from its pool.
#pragma once

#include "platform/scene.h"
#include "platform/tween.h"

namespace platform {
class Collider;
}

class GameManager;
class PlayerController;

class EnemyManager : public platform::Component {
 public:
  void OnContact(platform::Collider& other) override;
  // The peers it reports to, given by the builder so that scene start need not search for them.
  void Meet(GameManager* gameManager, PlayerController* player) {
    gameManager_ = gameManager;
    playerController_ = player;
  }

 protected:
  void OnSceneStart() override;
  void OnEnabled() override;

 private:
  GameManager* gameManager_ = nullptr;
  PlayerController* playerController_ = nullptr;
  platform::Tween removalCall_;  // the pending removal 3 s after a knock-away
};
