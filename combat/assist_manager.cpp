#include "combat/assist_manager.h"

#include "combat/ball_manager.h"
#include "combat/boss_manager.h"
#include "combat/fire_balls.h"
#include "combat/shot.h"
#include "core/scene_contract.h"
#include "platform/animation.h"
#include "platform/effects.h"
#include "platform/invariant.h"
#include "platform/pool.h"
#include "platform/update_scheduler.h"
#include "platform/world.h"

void AssistManager::AssistIdle() { Trigger(anim_param::kIsIdle); }

void AssistManager::OnSceneStart() { FindParts(); }

void AssistManager::FindParts() {
  BLAZE_ASSERT(shot && fireBalls && boss, "are the assistant's shot, fireBalls and boss set in the scene?");
  animator_ = gameObject().GetComponentInChildren<platform::Animator>();
  launchPoint_ = transform().GetChild(child_slot::kAssistLaunchPoint);
  BLAZE_ASSERT(launchPoint_ != nullptr, "does the assistant have its launch point as child 2?");
}

void AssistManager::OnEnabled() {
  // An assistant first shown in the middle of a run shoots before its scene start comes round.
  if (!launchPoint_) FindParts();
  for (platform::ParticleEffect* flame : fire)
    if (flame) flame->Emit(1);
  world().scheduler().AddUpdate(UpdateCallback::Of<&AssistManager::FrameUpdate>(this));
}

void AssistManager::OnDisabled() {
  isRunning = false;
  rushStarted_ = false;
  fireTimer = 0;
  Trigger(anim_param::kIsIdle);
  world().scheduler().RemoveUpdate(UpdateCallback::Of<&AssistManager::FrameUpdate>(this));
}

void AssistManager::OnDestroyed() {
  world().scheduler().RemoveUpdate(UpdateCallback::Of<&AssistManager::FrameUpdate>(this));
}

void AssistManager::FrameUpdate() {
  if (!shot->isControl) return;
  const platform::Input& input = world().input();

  // Boss phase: one throw at the boss per tap.
  if (shot->isRush) {
    if (!rushStarted_) {
      Trigger(anim_param::kIsRush);
      rushStarted_ = true;
    }
    if (input.pointerPressed()) {
      if (platform::GameObject* ball =
              Take(shot->type > 2 ? fireball_pool::kBossLargeForms : fireball_pool::kBossSmallForms))
        ThrowAtBoss(ball->transform());
    }
    return;
  }

  // Run: volleys on the assistant's own timer, at the player's rate.
  if (input.pointerHeld()) {
    fireTimer += world().deltaTime();
    if (!isRunning) {
      Trigger(anim_param::kIsRun);
      isRunning = true;
    }
    if (fireTimer >= shot->fireRate) {
      fireTimer = 0;
      Launch(fireball_pool::kRun);
      if (shot->isTriple) {
        Launch(fireball_pool::kSideA);
        Launch(fireball_pool::kSideB);
      }
    }
  } else if (input.pointerReleased()) {
    Trigger(anim_param::kIsIdle);
    isRunning = false;
  }
}

platform::GameObject* AssistManager::Take(std::size_t poolIndex) {
  Pool& pool = fireBalls->pool(poolIndex);
  return pool.GetInstance(&pool.transform());
}

void AssistManager::Launch(std::size_t poolIndex) {
  // A full pool skips this one fireball; the rest of the volley still flies.
  if (platform::GameObject* ball = Take(poolIndex)) shot->LaunchBall(ball->transform(), *launchPoint_, lastBall_);
}

void AssistManager::ThrowAtBoss(platform::Transform& ball) {
  // No throw sound: that belongs to the player's own throws.
  ball.SetPosition(launchPoint_->position());
  shot->ScaleBall(ball, true);
  if (auto* b = ball.gameObject().GetComponent<BallManager>()) b->target = boss->target;
}

void AssistManager::Trigger(const char* name) {
  if (animator_) animator_->SetTrigger(name);
}
