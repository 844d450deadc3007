#include "level/stand_manager.h"

#include <string>

#include "core/scene_contract.h"
#include "flow/audio_manager.h"
#include "flow/game_manager.h"
#include "level/prop_contacts.h"
#include "platform/camera.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "player/player_controller.h"

void StandManager::Display(std::uint16_t v, platform::Transform* heldItem) {
  def = v;
  item = heldItem ? heldItem->gameObject().handle() : platform::ObjectHandle();
  if (disp) disp->SetText(std::to_string(v));
  // The held item cannot be picked up inside the stand: its pickup collider waits for the drop.
  if (platform::GameObject* held = item.get())
    if (auto* pickup = held->GetComponent<platform::SphereCollider>()) pickup->SetEnabled(false);
}

void StandManager::OnSceneStart() {
  // A search of the whole scene each, for a copy its builder did not introduce.
  if (!gameManager_)
    if (platform::GameObject* gc = scene().FindWithTag(tag::kGameController)) gameManager_ = gc->GetComponent<GameManager>();
  if (!playerController_)
    if (platform::GameObject* p = scene().FindWithTag(tag::kPlayer)) playerController_ = p->GetComponent<PlayerController>();
  if (platform::Transform* child = transform().GetChild(child_slot::kLabelCanvas))
    if (auto* canvas = child->gameObject().GetComponent<platform::Canvas>()) canvas->worldCamera = scene().mainCamera();
}

void StandManager::OnEnabled() {
  if (shakeTween_.IsActive()) shakeTween_.Complete();
  if (auto* collider = GetComponent<platform::Collider>(); collider && !collider->enabled()) collider->SetEnabled(true);
}

void StandManager::OnContact(platform::Collider& other) {
  platform::GameObject& o = other.gameObject();
  auto* collider = GetComponent<platform::Collider>();
  if (o.activeInHierarchy() && o.CompareTag(tag::kFireBall)) {
    gameManager_->AM->PlaySE02(Se02Cue::kStandHit);
    gameManager_->ExplosionFireBall(o.transform().position());
    gameManager_->PropHit(gameObject());
    o.SetActive(false);
    if (shakeTween_.IsActive()) shakeTween_.Complete();
    shakeTween_ = world().tweens().ShakeScale(transform(), 0.1f, 0.5f, 10, 90, true);
    def = static_cast<std::uint16_t>(def - 1);  // a count of 0 wraps to 65535
    if (disp) disp->SetText(std::to_string(def));
    if (def == 0) {
      gameManager_->VanishStand(transform().position());
      platform::Transform* dropped = item ? &item->transform() : nullptr;
      if (dropped) dropped->SetParent(transform().parent(), true);
      gameObject().SetActive(false);
      if (shakeTween_.IsActive()) shakeTween_.Complete();
      if (dropped) {
        if (auto* sphere = dropped->gameObject().GetComponent<platform::SphereCollider>()) sphere->SetEnabled(true);
        world().tweens().MoveY(*dropped, 0.0f, 0.3f).SetEase(platform::Ease::InQuad);
      }
    }
  } else if (o.CompareTag(tag::kPlayer)) {
    if (playerController_->isGoal) {
      gameManager_->LevelComplete();
    } else {
      if (collider) collider->SetEnabled(false);
      playerController_->LevelDown();
    }
  } else if (o.CompareTag(tag::kAssist)) {
    RemoveAssistant(*gameManager_, collider, o);
  }
}
