// HazardProp: the base of the track props that a fireball, the character or an assistant runs
// into (stands, obstacles, enemies). It dispatches a contact by the other object's tag, in this
// order: a fireball, then the character, then an assistant; each prop overrides the hooks. Its two
// peers, the game (through the GamePort) and the player, are set when the scene makes the copy.
#pragma once

#include "platform/scene.h"

namespace platform {
class Collider;
}

class GamePort;
class PlayerController;

class HazardProp : public platform::Component {
 public:
  void OnContact(platform::Collider& other) final;
  // The peers it reports to; the scene sets them on every copy it makes.
  void Meet(GamePort* game, PlayerController* player) {
    game_ = game;
    player_ = player;
  }

 protected:
  // Which contacts count only while the other object is active (in the hierarchy).
  struct Rules {
    bool activeFireBall;
    bool activePlayer;
  };
  explicit HazardProp(Rules rules) : rules_(rules) {}

  void OnSceneStart() override;
  // `collider` is the prop's own trigger (nullptr: it has none).
  virtual void OnFireBall(platform::GameObject& ball, platform::Collider* collider) = 0;
  virtual void OnPlayer(platform::Collider* collider) = 0;
  // The assistant vanishes with the vanish effect, the prop's collider goes off and the assistant
  // is deactivated.
  virtual void OnAssist(platform::GameObject& assistant, platform::Collider* collider);
  static void RemoveAssistant(GamePort& game, platform::Collider* collider, platform::GameObject& assistant);

  GamePort* game_ = nullptr;
  PlayerController* player_ = nullptr;

 private:
  Rules rules_;
};
