/*
 * Turns a contact into one hook call, picked by the other object's tag and, for fireballs and the
 * player, by the activity rules of the derived prop. The assistant's hook has a default here,
 * which overriding props can reach through RemoveAssistant.
 */
#include "level/hazard_prop.h"

#include "core/game_port.h"
#include "core/scene_contract.h"
#include "platform/invariant.h"
#include "platform/physics.h"

void HazardProp::OnSceneStart() {
  BLAZE_ASSERT(game_ && player_, "did the scene introduce the prop copy to the game and the player (Meet)?");
}

void HazardProp::OnContact(platform::Collider& other) {
  platform::GameObject& o = other.gameObject();
  auto* collider = GetComponent<platform::Collider>();
  // One tag per object: a contact that fails its prop's activity test does nothing.
  if (o.CompareTag(tag::kFireBall)) {
    // With the rule set, a ball that an earlier hit has switched off no longer counts; without it
    // the ball's state is not looked at.
    if (!rules_.activeFireBall || o.activeInHierarchy()) OnFireBall(o, collider);
  } else if (o.CompareTag(tag::kPlayer)) {
    if (!rules_.activePlayer || o.activeInHierarchy()) OnPlayer(collider);
  } else if (o.CompareTag(tag::kAssist)) {
    OnAssist(o, collider);
  }
}

void HazardProp::OnAssist(platform::GameObject& assistant, platform::Collider* collider) {
  RemoveAssistant(*game_, collider, assistant);
}

void HazardProp::RemoveAssistant(GamePort& game, platform::Collider* collider, platform::GameObject& assistant) {
  game.VanishAsist(assistant.transform().position());
  if (collider) collider->SetEnabled(false);
  assistant.SetActive(false);
}
