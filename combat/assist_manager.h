// AssistManager: one of the two assistants (tag::kAssist) that run behind the player and shoot
// with it from the player's pools at the player's fire rate, on a timer of their own.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/scene.h"

namespace platform {
class Animator;
class ParticleEffect;
}  // namespace platform

class BallManager;
class BossManager;
class FireBalls;
struct Shot;

class AssistManager : public platform::Component {
 public:
  std::vector<platform::ParticleEffect*> fire;  // two flames, one particle each when shown
  // Scene references: the player's shot (read, never written), its pools and the boss.
  const Shot* shot = nullptr;
  FireBalls* fireBalls = nullptr;
  BossManager* boss = nullptr;
  float fireTimer = 0;
  bool isRunning = false;

  void AssistIdle();
  void FrameUpdate();

 protected:
  void OnSceneStart() override;
  void OnEnabled() override;
  void OnDisabled() override;
  void OnDestroyed() override;

 private:
  void FindParts();
  // A fireball from the player's pool, or nullptr when that pool hands out nothing.
  platform::GameObject* Take(std::size_t poolIndex);
  void Launch(std::size_t poolIndex);
  void ThrowAtBoss(platform::Transform& ball);
  void Trigger(const char* name);

  platform::Animator* animator_ = nullptr;
  platform::Transform* launchPoint_ = nullptr;  // child_slot::kAssistLaunchPoint
  platform::Handle<BallManager> lastBall_;
  bool rushStarted_ = false;
};
