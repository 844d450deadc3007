// StandManager: a target that shows a count and holds one item; each fireball lowers the count,
// and at 0 the stand vanishes and drops its item onto the track.
#pragma once

#include <cstdint>

#include "platform/scene.h"
#include "platform/tween.h"

namespace platform {
class Collider;
class Text;
}  // namespace platform

class GameManager;
class PlayerController;

class StandManager : public platform::Component {
 public:
  // The held item; a child of the stand until it vanishes. A handle: its pool may destroy the
  // copy once it is free again.
  platform::ObjectHandle item;
  std::uint16_t def = 0;                // the remaining count
  platform::Text* disp = nullptr;

  void Display(std::uint16_t v, platform::Transform* heldItem);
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
  platform::Tween shakeTween_;
  GameManager* gameManager_ = nullptr;
  PlayerController* playerController_ = nullptr;
};
