// What every track prop does when an assistant runs into it.
#pragma once

#include "platform/scene.h"

namespace platform {
class Collider;
}
class GameManager;

// The assistant vanishes with the vanish effect, the prop's collider goes off and the assistant
// is deactivated.
void RemoveAssistant(GameManager& gameManager, platform::Collider* propCollider, platform::GameObject& assistant);
