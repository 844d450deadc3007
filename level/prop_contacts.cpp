/*
 * The assistant's position is read for the effect before it is deactivated; a null prop collider
 * is accepted.
 */
#include "level/prop_contacts.h"

#include "flow/game_manager.h"
#include "platform/physics.h"

void RemoveAssistant(GameManager& gameManager, platform::Collider* propCollider, platform::GameObject& assistant) {
  gameManager.VanishAsist(assistant.transform().position());
  if (propCollider) propCollider->SetEnabled(false);
  assistant.SetActive(false);
}
