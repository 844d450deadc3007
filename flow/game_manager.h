// GameManager: steps the game through the life of a level (title, run, result, reset), owns the
// shared one-shot effect sets and the coin counter, and answers the calls of props, player and
// boss that the whole game must hear. Lives on the object tagged tag::kGameController. It is the
// GamePort of the components below the flow: it answers their calls itself or relays them to its
// peers (AudioManager, the player, PlayerSetting, PubManager, the props).
#pragma once

#include <string>
#include <vector>

#include "core/game_port.h"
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
class BuildLevel;
class PlayerController;
class PlayerSetting;

// Hears of each fireball that hits a track prop, for a look; nothing of the game depends on it.
class PropHitListener {
 public:
  virtual void OnPropHit(platform::GameObject& prop) = 0;

 protected:
  ~PropHitListener() = default;
};

class GameManager : public platform::Component, public GamePort {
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
  platform::Sequence hintSequence;                     // the endless left-right swing of `finger`
  platform::Tween coinTween;                           // the running coin counter
  AudioManager* AM = nullptr;
  PlayerSetting* setting = nullptr;            // found at scene start on this object
  PropHitListener* propHitListener = nullptr;  // nullptr: nobody listens

  void TapToStart();
  void LevelComplete() override;
  void LevelFail() override;
  void LevelRestart();
  void LevelSkip();
  void GetCoins(platform::Vec3 position, int amount) override;
  void ExplosionFireBall(platform::Vec3 position) override;
  void AttackBoss(platform::Vec3 position) override;
  void PropHit(platform::GameObject& prop) override {
    if (propHitListener) propHitListener->OnPropHit(prop);
  }
  void Vibrate(int milliseconds) override;
  void VanishStand(platform::Vec3 position) override;
  void VanishAsist(platform::Vec3 position) override;

  // ---- the port's relays to the peers ----
  void PlaySE01(Se01Cue cue) override;
  void PlaySE02(Se02Cue cue) override;
  void PlayAttack() override;
  void PlayThrow() override;
  void BonusComplete() override;
  void BonusFail() override;
  GateReading ReadGate(const platform::GameObject& gate) const override;
  bool ReadFuel(const platform::GameObject& fuel, std::uint16_t& value) const override;
  std::uint16_t LevelNum() const override;
  void EventStart(const std::string& name) override;

 protected:
  void OnSceneStart() override;  // Start

 private:
  void ResetLevel();
  void ClearPlayingEffects(const std::vector<platform::ParticleEffect*>& set);
  // Moves the first effect of the set that is not playing to p and plays it; none: nothing.
  void PlayFirstIdle(const std::vector<platform::ParticleEffect*>& set, platform::Vec3 p);
};
