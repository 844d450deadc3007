// GamePort: what the components below the game flow ask of the game as a whole. The props, the
// player, the boss and the level builder sit below the flow's folder and may not call into it; they
// call this port instead. GameManager implements it and relays each call to itself or to a peer
// (AudioManager, the player, PlayerSetting, PubManager, a gate or fuel pickup). Calls downward (a
// prop to the player, the player to the boss) stay direct.
#pragma once

#include <cstdint>
#include <string>

#include "core/scene_contract.h"
#include "platform/math.h"
#include "platform/scene.h"

// A gate's kind and number, as the player reads them when it passes the gate.
struct GateReading {
  bool isGate = false;  // false: the object carries no gate
  GateType type = GateType::kRateUp;
  std::int8_t value = 0;
};

class GamePort {
 public:
  // ---- the game flow: effects, coins and the level's result ----
  virtual void GetCoins(platform::Vec3 position, int amount) = 0;
  virtual void ExplosionFireBall(platform::Vec3 position) = 0;
  virtual void AttackBoss(platform::Vec3 position) = 0;
  virtual void VanishStand(platform::Vec3 position) = 0;
  virtual void VanishAsist(platform::Vec3 position) = 0;
  virtual void LevelComplete() = 0;
  virtual void LevelFail() = 0;
  // A fireball hit the prop (for a look; nothing of the game depends on it).
  virtual void PropHit(platform::GameObject& prop) = 0;
  // A short vibration of the phone, where it has one; the sound switch turns it off as well.
  virtual void Vibrate(int milliseconds) = 0;
  static constexpr int kKnockBackVibration = 40;  // ms
  static constexpr int kBossDefeatVibration = 200;

  // ---- sound cues ----
  virtual void PlaySE01(Se01Cue cue) = 0;
  virtual void PlaySE02(Se02Cue cue) = 0;
  virtual void PlayAttack() = 0;
  virtual void PlayThrow() = 0;

  // ---- the player, for the boss ----
  virtual void BonusComplete() = 0;
  virtual void BonusFail() = 0;

  // ---- the track props' values, for the player ----
  virtual GateReading ReadGate(const platform::GameObject& gate) const = 0;
  // The power levels a fuel pickup gives; none: the object is no fuel pickup.
  virtual bool ReadFuel(const platform::GameObject& fuel, std::uint16_t& value) const = 0;

  // ---- saved progress and analytics, for the level builder ----
  virtual std::uint16_t LevelNum() const = 0;  // the saved level, 0-based
  virtual void EventStart(const std::string& name) = 0;

 protected:
  ~GamePort() = default;
};
