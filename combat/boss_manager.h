// BossManager: the boss at the end of each level (tag::kBoss). Jumps towards the character for
// 12 s after a 1 s delay; every fireball hit costs hit points by the player's form, a part breaks
// off at every 100 points lost and the aim point moves. One hit after hp falls below 0 defeats
// it; the end of the jump without a defeat crushes the character.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/scene.h"
#include "platform/tween.h"

namespace platform {
class Animator;
class Collider;
class ParticleEffect;
}  // namespace platform

class GamePort;
class Pool;
struct Shot;

class BossManager : public platform::Component {
 public:
  static constexpr std::int32_t kFullHp = 2000;
  static constexpr std::int32_t kPartStep = 100;  // hit points lost per broken part
  static constexpr int kDamageByForm[5] = {3, 5, 10, 30, 50};
  static constexpr std::uint8_t kAimIndex[20] = {0, 1, 2, 8, 8, 3, 10, 12, 4, 5, 6, 8, 9, 9, 7, 11, 11, 12, 13, 13};
  // Where the jump ends, in world space: the crush lands here, before the character.
  static constexpr platform::Vec3 kLandingPoint{0, 0, 3};

  std::int32_t hp = kFullHp;
  std::vector<platform::GameObject*> parts;            // armour, broken off in order
  std::vector<platform::Transform*> targets;           // aim points (at least 14)
  platform::Transform* target = nullptr;               // the current aim point
  platform::ParticleEffect* explosionRock = nullptr;   // the crush
  platform::ParticleEffect* explosionDeath = nullptr;  // the defeat
  Pool* fireBallRush = nullptr;                        // boss-phase fireballs
  GamePort* game = nullptr;                            // the game flow, and through it the player
  const Shot* shot = nullptr;                          // the player's: its form sets the damage
  bool defeated = false;
  std::uint8_t brokenParts = 0;
  std::int32_t nextThreshold = kFullHp - kPartStep;
  platform::Tween jumpTween;

  void Attack();
  void OnContact(platform::Collider& other) override;

 protected:
  void OnSceneStart() override;
  void OnEnabled() override;

 private:
  void FindAnimator();
  void JumpEnded();
  void AimStep();

  platform::Animator* animator_ = nullptr;
};
