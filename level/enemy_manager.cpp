/*
 * Takes an enemy through one use: enabling it restores a kinematic body, a live collider and a
 * fresh facing, and a contact then ends its part in play. A fireball throws the body and schedules
 * its switch-off 3 s later, while the player's touch only turns the collider off and lowers the
 * player's level. Either way the collider stays off until the next enabling.
 */
#include "level/enemy_manager.h"

#include "core/game_port.h"
#include "core/scene_contract.h"
#include "platform/animation.h"
#include "platform/physics.h"
#include "platform/tween.h"
#include "platform/world.h"
#include "player/player_controller.h"

void EnemyManager::OnEnabled() {
  platform::Random& random = world().random();
  // A removal still pending from the previous use would switch the reused enemy off in the middle
  // of its new one.
  if (removalCall_.IsActive()) removalCall_.Kill();
  transform().SetLocalEulerAngles({0, random.Range(175.0f, 210.0f), 0});
  if (auto* body = GetComponent<platform::Rigidbody>(); body && !body->isKinematic()) body->SetKinematic(true);
  if (auto* collider = GetComponent<platform::Collider>(); collider && !collider->enabled()) collider->SetEnabled(true);
  // Enemies do not move in step: each restarts its standing state at a random point. The animator
  // keeps its state while its object is off, so a reused enemy would otherwise replay its hit.
  if (auto* animator = GetComponent<platform::Animator>(); animator && !animator->controller->states.empty())
    animator->Play(animator->controller->states.front().name, 0, random.Range(0.0f, 1.0f));
}

void EnemyManager::OnFireBall(platform::GameObject& o, platform::Collider* collider) {
  game_->PlayAttack();
  game_->ExplosionFireBall(o.transform().position());
  game_->PropHit(gameObject());
  o.SetActive(false);
  if (collider) collider->SetEnabled(false);
  if (auto* animator = GetComponent<platform::Animator>()) animator->SetTrigger(anim_param::kIsHit);
  platform::Random& random = world().random();
  const platform::Vec3 p = transform().position();
  const float side = random.Value() < 0.5f ? -2.0f : 2.0f;
  if (auto* body = GetComponent<platform::Rigidbody>()) {
    body->SetKinematic(false);
    const float force = float(random.RangeInt(8, 15));
    // The blast centre lies 2 to one side and 2 towards smaller z, so a side of -2 throws the body
    // towards +x and larger z.
    body->AddExplosionForce(force, platform::Vec3(p.x + side, p.y, p.z - 2), 20.0f, 5.0f);
    const float k = float(random.RangeInt(1, 4));
    body->AddTorque(-(transform().forward() * k));
  }
  player_->LevelUp(1);
  // The call holds a handle, not a pointer, since the object may be gone when it fires.
  platform::ObjectHandle self = gameObject().handle();
  removalCall_ = world().tweens().DelayedCall(
      3.0f,
      [self] {
        if (platform::GameObject* g = self.get()) g->SetActive(false);
      },
      true);
}

void EnemyManager::OnPlayer(platform::Collider* collider) {
  if (collider) collider->SetEnabled(false);
  player_->LevelDown();
}
