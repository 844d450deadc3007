#include "combat/boss_manager.h"

#include <array>

#include "combat/ball_manager.h"
#include "combat/shot.h"
#include "core/game_port.h"
#include "core/scene_contract.h"
#include "platform/animation.h"
#include "platform/effects.h"
#include "platform/invariant.h"
#include "platform/physics.h"
#include "platform/pool.h"
#include "platform/world.h"

using platform::Vec3;

namespace {
constexpr std::size_t kAimSteps = 20;  // from this many broken parts on the aim stays put
constexpr float kJumpTime = 12.0f;
constexpr float kJumpDelay = 1.0f;
constexpr int kJumpResolution = 10;
constexpr float kHitOffsetZ = -2.0f;  // the hit effect shows in front of the aim point
const std::array<Vec3, 4> kJumpPath{Vec3(0, 0, 30), Vec3(0, 6, 25), Vec3(0, 10, 12), BossManager::kLandingPoint};
}  // namespace

void BossManager::FindAnimator() { animator_ = gameObject().GetComponentInChildren<platform::Animator>(); }

void BossManager::OnSceneStart() {
  BLAZE_ASSERT(game && shot && explosionRock && explosionDeath,
               "are the boss's game, shot and explosion effects set in the scene?");
  FindAnimator();
  AimStep();
  nextThreshold = hp - kPartStep;
}

void BossManager::Attack() {
  if (animator_) animator_->SetTrigger(anim_param::kIsJump);
  jumpTween = world().tweens().Path(transform(), kJumpPath, kJumpTime, kJumpResolution);
  jumpTween.SetDelay(kJumpDelay).SetEase(platform::Ease::Linear).OnComplete([this] { JumpEnded(); });
}

void BossManager::JumpEnded() {
  if (defeated) return;
  // The boss lands on the character.
  if (animator_) animator_->SetTrigger(anim_param::kIsCrush);
  explosionRock->transform().SetPosition(transform().position());
  explosionRock->Play();
  game->BonusFail();
}

void BossManager::OnContact(platform::Collider& other) {
  platform::GameObject& ball = other.gameObject();
  if (!ball.activeInHierarchy() || !ball.CompareTag(tag::kFireBall)) return;
  ball.SetActive(false);
  if (target) game->AttackBoss(target->position() + Vec3(0, 0, kHitOffsetZ));

  // The defeat takes one more hit once hp has fallen below 0.
  if (hp < 0) {
    game->BonusComplete();
    gameObject().SetActive(false);
    explosionDeath->transform().SetPosition(transform().position());
    explosionDeath->Play();
    defeated = true;
    game->Vibrate(GamePort::kBossDefeatVibration);
    return;
  }
  const std::uint8_t form = shot->type;
  if (form < std::size(kDamageByForm)) hp -= kDamageByForm[form];

  // At most one part per hit: the threshold drops by one step whatever the damage.
  if (nextThreshold >= hp) {
    nextThreshold -= kPartStep;
    if (brokenParts < parts.size()) {
      parts[brokenParts]->SetActive(false);
      ++brokenParts;
      AimStep();
    }
  }
}

void BossManager::AimStep() {
  if (brokenParts < kAimSteps) {
    const std::size_t index = kAimIndex[brokenParts];
    if (index < targets.size()) target = targets[index];
  }
  if (!fireBallRush) return;
  for (const platform::ObjectHandle& copy : fireBallRush->pooledObjectList) {
    platform::GameObject* o = copy.get();
    if (!o || !o->activeSelf()) continue;
    if (auto* ball = o->GetComponent<BallManager>(); ball && ball->target != target) ball->target = target;
  }
}

void BossManager::OnEnabled() {
  // The level builder cycles this object on every rebuild; the first enabling finds it at rest.
  if (!jumpTween.IsActive() && transform().localPosition().z == 0) return;
  if (!animator_) FindAnimator();
  jumpTween.Kill();
  transform().SetLocalPosition(Vec3(0, 0, 0));
  hp = kFullHp;
  nextThreshold = kFullHp - kPartStep;
  defeated = false;
  brokenParts = 0;
  AimStep();
  for (platform::GameObject* part : parts)
    if (part && !part->activeSelf()) part->SetActive(true);
  if (explosionRock->IsPlaying()) explosionRock->Clear();
  if (explosionDeath->IsPlaying()) explosionDeath->Clear();
  if (animator_) animator_->Play(anim_state::kIdle);
}
