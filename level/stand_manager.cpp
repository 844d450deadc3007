/*
 * Counts a stand down from the number given to Display: each fireball contact takes one off, and
 * the one that reaches 0 hides the stand and releases the held item. The item's pickup collider
 * stays off from Display until that release. A player contact costs a level, or completes the
 * level once the player is at the goal.
 */
#include "level/stand_manager.h"

#include <string>

#include "core/game_port.h"
#include "core/scene_contract.h"
#include "platform/camera.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "player/player_controller.h"

void StandManager::Display(std::uint16_t v, platform::Transform* heldItem) {
  def = v;
  // Without an item the handle is empty, and the stand later vanishes without a drop.
  item = heldItem ? heldItem->gameObject().handle() : platform::ObjectHandle();
  if (disp) disp->SetText(std::to_string(v));
  // The held item cannot be picked up inside the stand: its pickup collider waits for the drop.
  if (platform::GameObject* held = item.get())
    if (auto* pickup = held->GetComponent<platform::SphereCollider>()) pickup->SetEnabled(false);
}

void StandManager::OnSceneStart() {
  HazardProp::OnSceneStart();
  if (platform::Transform* child = transform().GetChild(child_slot::kLabelCanvas))
    if (auto* canvas = child->gameObject().GetComponent<platform::Canvas>()) canvas->worldCamera = scene().mainCamera();
}

void StandManager::OnEnabled() {
  if (shakeTween_.IsActive()) shakeTween_.Complete();
  if (auto* collider = GetComponent<platform::Collider>(); collider && !collider->enabled()) collider->SetEnabled(true);
}

void StandManager::OnFireBall(platform::GameObject& o, platform::Collider*) {
  game_->PlaySE02(Se02Cue::kStandHit);
  game_->ExplosionFireBall(o.transform().position());
  game_->PropHit(gameObject());
  o.SetActive(false);
  // A shake still running is finished first, so quick hits don't start from a half-shaken scale.
  if (shakeTween_.IsActive()) shakeTween_.Complete();
  shakeTween_ = world().tweens().ShakeScale(transform(), 0.1f, 0.5f, 10, 90, true);
  def = static_cast<std::uint16_t>(def - 1);  // a count of 0 wraps to 65535
  if (disp) disp->SetText(std::to_string(def));
  if (def == 0) {
    game_->VanishStand(transform().position());
    platform::Transform* dropped = item ? &item->transform() : nullptr;
    // Moved out before the stand is deactivated; as its child, the item would go inactive with it.
    if (dropped) dropped->SetParent(transform().parent(), true);
    gameObject().SetActive(false);
    if (shakeTween_.IsActive()) shakeTween_.Complete();
    if (dropped) {
      if (auto* sphere = dropped->gameObject().GetComponent<platform::SphereCollider>()) sphere->SetEnabled(true);
      world().tweens().MoveY(*dropped, 0.0f, 0.3f).SetEase(platform::Ease::InQuad);
    }
  }
}

void StandManager::OnPlayer(platform::Collider* collider) {
  if (player_->isGoal) {
    game_->LevelComplete();
  } else {
    // Off first, so the same collider can't cost a second level.
    if (collider) collider->SetEnabled(false);
    player_->LevelDown();
  }
}
