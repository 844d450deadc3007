#include "combat/assist_manager.h"

#include "combat/ball_manager.h"
#include "combat/boss_manager.h"
#include "core/scene_contract.h"
#include "platform/animation.h"
#include "platform/effects.h"
#include "platform/pool.h"
#include "platform/update_scheduler.h"
#include "platform/world.h"
#include "player/player_controller.h"

void AssistManager::AssistIdle() { Trigger(anim_param::kIsIdle); }

void AssistManager::OnSceneStart() { FindReferences(); }

void AssistManager::FindReferences() {
  animator_ = gameObject().GetComponentInChildren<platform::Animator>();
  launchPoint_ = transform().GetChild(child_slot::kAssistLaunchPoint);
  if (platform::GameObject* player = scene().FindWithTag(tag::kPlayer))
    playerController_ = player->GetComponent<PlayerController>();
}

void AssistManager::OnEnabled() {
  // An assistant first shown in the middle of a run shoots before its scene start comes round.
  if (!playerController_) FindReferences();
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
  PlayerController* pc = playerController_;
  if (!pc || !pc->isControl) return;
  const platform::Input& input = world().input();

  // Boss phase: one throw at the boss per tap.
  if (pc->isRush) {
    if (!rushStarted_) {
      Trigger(anim_param::kIsRush);
      rushStarted_ = true;
    }
    if (input.pointerPressed()) {
      if (platform::GameObject* ball = Take(pc->type > 2 ? fireball_pool::kBossLargeForms : fireball_pool::kBossSmallForms))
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
    if (fireTimer >= pc->fireRate) {
      fireTimer = 0;
      Launch(fireball_pool::kRun);
      if (pc->isTriple) {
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
  if (poolIndex >= playerController_->fireBalls.size()) return nullptr;
  Pool* pool = playerController_->fireBalls[poolIndex];
  return pool ? pool->GetInstance(&pool->transform()) : nullptr;
}

void AssistManager::Launch(std::size_t poolIndex) {
  // A full pool skips this one fireball; the rest of the volley still flies.
  if (platform::GameObject* ball = Take(poolIndex); ball && launchPoint_)
    playerController_->LaunchBall(ball->transform(), *launchPoint_, lastBall_);
}

void AssistManager::ThrowAtBoss(platform::Transform& ball) {
  // No throw sound: that belongs to the player's own throws.
  if (launchPoint_) ball.SetPosition(launchPoint_->position());
  playerController_->ScaleBall(ball, true);
  if (auto* b = ball.gameObject().GetComponent<BallManager>(); b && playerController_->Boss)
    b->target = playerController_->Boss->target;
}

void AssistManager::Trigger(const char* name) {
  if (animator_) animator_->SetTrigger(name);
}
