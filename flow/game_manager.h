// GameManager: steps the game through the life of a level (title, run, result, reset), owns the
// shared one-shot effect sets and the coin counter, and answers the calls of props, player and
// boss that the whole game must hear. Lives on the object tagged tag::kGameController.
#pragma once

#include <vector>

#include "platform/math.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/tween.h"

namespace platform {
class Canvas;
class ParticleEffect;
class Text;
class UiRect;
}  // namespace platform

class AudioManager;
class PlayerController;
class PlayerSetting;

// Hears of each fireball that hits a track prop, for a look; nothing of the game depends on it.
class PropHitListener {
 public:
  virtual void OnPropHit(platform::GameObject& prop) = 0;

 protected:
  ~PropHitListener() = default;
};

class GameManager : public platform::Component {
 public:
  // Scene references.
  platform::GameObject* complete = nullptr;  // level-complete panel
  platform::GameObject* fail = nullptr;      // level-failed panel
  platform::GameObject* skip = nullptr;      // skip control
  platform::Text* ownCoins = nullptr;        // coin counter text
  platform::Canvas* title = nullptr;         // title screen
  platform::UiRect* finger = nullptr;        // the title's hint hand
  PlayerController* PC = nullptr;
  std::vector<platform::ParticleEffect*> explosion;    // fireball explosions
  std::vector<platform::ParticleEffect*> blast;        // hits on the boss
  std::vector<platform::ParticleEffect*> vanishStand;  // stands vanishing
  std::vector<platform::ParticleEffect*> getCoin;      // coin pickups
  platform::ParticleEffect* vanishAssist = nullptr;    // a single effect, not a set
  platform::Sequence hintSequence;  // the endless left-right swing of `finger`
  platform::Tween coinTween;        // the running coin counter
  AudioManager* AM = nullptr;
  PlayerSetting* setting = nullptr; // found at scene start on this object
  PropHitListener* propHitListener = nullptr;  // nullptr: nobody listens

  void TapToStart();
  void LevelComplete();
  void LevelFail();
  void LevelRestart();
  void LevelSkip();
  void GetCoins(platform::Vec3 position, int amount);
  void ExplosionFireBall(platform::Vec3 position);
  void AttackBoss(platform::Vec3 position);
  // A fireball hit the prop.
  void PropHit(platform::GameObject& prop) {
    if (propHitListener) propHitListener->OnPropHit(prop);
  }
  // A short vibration of the phone, where it has one; the sound switch turns it off as well.
  void Vibrate(int milliseconds);
  static constexpr int kKnockBackVibration = 40;  // ms
  static constexpr int kBossDefeatVibration = 200;
  void VanishStand(platform::Vec3 position);
  void VanishAsist(platform::Vec3 position);

 protected:
  void OnSceneStart() override;  // Start
  // The reset's two calls out of the game flow: PC->PlayerControlInitialized(), and BuildUp(true)
  // of the BuildLevel on this object run as a routine of this component (none: nothing). A
  // scene that runs the flow without the player or the builder puts its own in their place.
  virtual void ResetPlayer();
  virtual void RebuildLevel();

 private:
  void ResetLevel();
  void ClearPlayingEffects(const std::vector<platform::ParticleEffect*>& set);
  // Moves the first effect of the set that is not playing to p and plays it; none: nothing.
  void PlayFirstIdle(const std::vector<platform::ParticleEffect*>& set, platform::Vec3 p);
};
