#include "app/scene_display.h"

#include <algorithm>
#include <string>

#include "combat/boss_manager.h"
#include "core/update_scheduler.h"
#include "flow/player_setting.h"
#include "platform/mesh.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace app {

void SceneDisplay::OnEnabled() {
  UpdateScheduler::AddOrderedAfterUpdate(UpdateCallback::Of<&SceneDisplay::AfterUpdate>(this), kAfterUpdateOrder);
}

void SceneDisplay::OnDisabled() {
  UpdateScheduler::RemoveOrderedAfterUpdate(UpdateCallback::Of<&SceneDisplay::AfterUpdate>(this), kAfterUpdateOrder);
}

void SceneDisplay::OnDestroyed() {
  UpdateScheduler::RemoveOrderedAfterUpdate(UpdateCallback::Of<&SceneDisplay::AfterUpdate>(this), kAfterUpdateOrder);
}

void SceneDisplay::AfterUpdate() {
  ShowLevel();
  ShowProgress();
  ShowBoss();
}

void SceneDisplay::ShowLevel() {
  if (!setting || !levelText) return;
  const int level = int(setting->levelNum) + 1;
  if (level == shownLevel_) return;
  shownLevel_ = level;
  levelText->SetText("LEVEL " + std::to_string(level));  // short enough to need no allocation
}

// The track starts a level far out and is pulled in to 0 at the goal: a jump outwards (a new
// level) or a point farther out than the start is the start.
void SceneDisplay::ShowProgress() {
  if (!stage || !progressFill) return;
  const float z = stage->localPosition().z;
  if (z > startZ_ || z > lastZ_ + 1.0f) startZ_ = z;
  lastZ_ = z;
  progress_ = startZ_ > 0.01f ? std::clamp(1.0f - z / startZ_, 0.0f, 1.0f) : 0.0f;
  progressFill->size.x = progressWidth * progress_;
}

void SceneDisplay::ShowBoss() {
  if (!boss) return;
  if (baseColors_.size() != bossMeshes.size()) {
    baseColors_.clear();
    for (const platform::MeshRenderer* m : bossMeshes) baseColors_.push_back(m->color);
    lastHp_ = boss->hp;
  }
  if (hpFill) {
    const float left = std::clamp(float(boss->hp) / float(BossManager::kFullHp), 0.0f, 1.0f);
    hpFill->SetLocalScale(platform::Vec3(std::max(hpWidth * left, 1e-4f), 1, 1));
  }
  // A flash per hit, but a steady stream of hits blinks rather than holding the boss white.
  if (boss->hp < lastHp_ && cooldown_ <= 0) {
    flash_ = kFlashTime;
    cooldown_ = kFlashGap;
  }
  cooldown_ -= world().unscaledDeltaTime();
  lastHp_ = boss->hp;
  const float k = 0.8f * flash_ / kFlashTime;
  for (std::size_t i = 0; i < bossMeshes.size(); ++i)
    bossMeshes[i]->color = baseColors_[i] + (platform::Vec3(1) - baseColors_[i]) * k;
  flash_ = std::max(0.0f, flash_ - world().unscaledDeltaTime());
}

}  // namespace app
