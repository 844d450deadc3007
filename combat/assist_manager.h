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
class PlayerController;

class AssistManager : public platform::Component {
 public:
  std::vector<platform::ParticleEffect*> fire;  // two flames, one particle each when shown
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
  void FindReferences();
  // A fireball from the player's pool, or nullptr when that pool hands out nothing.
  platform::GameObject* Take(std::size_t poolIndex);
  void Launch(std::size_t poolIndex);
  void ThrowAtBoss(platform::Transform& ball);
  void Trigger(const char* name);

  platform::Animator* animator_ = nullptr;
  platform::Transform* launchPoint_ = nullptr;  // child_slot::kAssistLaunchPoint
  PlayerController* playerController_ = nullptr;
  platform::Handle<BallManager> lastBall_;
  bool rushStarted_ = false;
};
