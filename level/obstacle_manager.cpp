#include "level/obstacle_manager.h"

#include "core/game_port.h"
#include "core/scene_contract.h"
#include "platform/invariant.h"
#include "platform/physics.h"
#include "platform/tween.h"
#include "platform/world.h"
#include "player/player_controller.h"

void ObstacleManager::Move() {
  platform::Tweens& tweens = world().tweens();
  // Every spin turns each Euler angle directly from its current value, so -360 is a full turn.
  auto spin = [&](platform::Vec3 to, float seconds) {
    tweens.Rotate(transform(), to, seconds, platform::RotateMode::FastBeyond360)
        .SetEase(platform::Ease::Linear)
        .SetId(kTweenId)
        .SetLoops(-1, platform::LoopType::Restart);
  };
  auto slide = [&](float reach) {
    const float x = transform().position().x > 0 ? -reach : reach;
    tweens.MoveX(transform(), x, world().random().Range(3.0f, 4.0f))
        .SetEase(platform::Ease::Linear)
        .SetId(kTweenId)
        .SetLoops(-1, platform::LoopType::Yoyo);
  };
  switch (type) {
    case kMoveSpike: spin({0, -360, 0}, 2); break;
    case kMoveSpikeMove:
      spin({0, -360, 0}, 2);
      slide(kSpikeSlideX);
      break;
    case kMoveSaw: spin({0, 0, -360}, 3); break;
    case kMoveSawMove:
      spin({0, 0, -360}, 3);
      slide(kSawSlideX);
      break;
    case kMoveFanR: spin({0, 0, -360}, 10); break;
    case kMoveFanL: spin({0, 0, 360}, 10); break;
    default: break;
  }
}

void ObstacleManager::OnDisabled() {
  // Stops the movement of every obstacle at once: the builder cycles the whole container.
  world().tweens().KillById(kTweenId);
  transform().SetEulerAngles({0, 0, 0});
  if (auto* collider = GetComponent<platform::Collider>(); collider && !collider->enabled()) collider->SetEnabled(true);
}

void ObstacleManager::OnFireBall(platform::GameObject& o, platform::Collider*) {
  // The fireball vanishes, whether or not it is still active; the obstacle stays as it is.
  if (o.activeInHierarchy()) game_->PropHit(gameObject());
  o.SetActive(false);
}

void ObstacleManager::OnPlayer(platform::Collider* collider) {
  if (collider) collider->SetEnabled(false);
  player_->LevelDown();
}

void ObstacleManager::OnAssist(platform::GameObject& assistant, platform::Collider* collider) {
  platform::GameObject* gc = scene().FindWithTag(tag::kGameController);
  GamePort* game = gc ? gc->GetComponent<GamePort>() : nullptr;
  BLAZE_ASSERT(game != nullptr, "is the object tagged GameController, with its GameManager, in the scene?");
  RemoveAssistant(*game, collider, assistant);
}
