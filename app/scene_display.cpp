#include "app/scene_display.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "combat/boss_manager.h"
#include "core/update_scheduler.h"
#include "flow/player_setting.h"
#include "platform/mesh.h"
#include "platform/renderer.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "player/player_controller.h"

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
  ShowSound();
  ShowHint();
  ShowBoss();
  ShowBossBar();
}

void SceneDisplay::ShowLevel() {
  if (!setting || !levelText) return;
  if ((completePanel && completePanel->activeSelf()) || (failPanel && failPanel->activeSelf())) return;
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

void SceneDisplay::ShowSound() {
  if (!setting || !soundText) return;
  const int mute = setting->isMute ? 1 : 0;
  if (mute == shownMute_) return;
  shownMute_ = mute;
  soundText->SetText(mute ? "SOUND OFF" : "SOUND ON");  // short: no allocation
  if (soundPlate) soundPlate->color = mute ? platform::Vec3(0.45f, 0.3f, 0.32f) : platform::Vec3(0.25f, 0.85f, 0.35f);
}

// On real time, so that a slowed game does not slow the hint.
void SceneDisplay::ShowHint() {
  // The title is hidden by switching its canvas off.
  auto shown = [](const platform::GameObject& o) {
    const platform::Canvas* canvas = platform::Ui::CanvasOf(o);
    return o.activeInHierarchy() && canvas && canvas->isActiveAndEnabled();
  };
  const bool fingerShown = finger && shown(finger->gameObject());
  const bool hintShown = hint && shown(hint->gameObject());
  if (!fingerShown && !hintShown) return;
  const float phase = float(std::fmod(world().unscaledTime(), double(kHintPeriod)) / kHintPeriod);
  const float wave = std::sin(phase * 6.2831853f);
  // The finger presses down and lifts twice a period as it swings.
  if (fingerShown) finger->transform().SetLocalScale(platform::Vec3(1.0f - 0.14f * std::abs(std::cos(phase * 6.2831853f))));
  if (hintShown) hint->SetLocalScale(platform::Vec3(1.0f + 0.06f * wave, 1.0f + 0.06f * wave, 1.0f));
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

// The bar belongs to the fight: hidden before it (the boss far down the track, under the title)
// and after it (the boss standing over the camera behind the result panel).
void SceneDisplay::ShowBossBar() {
  if (!hpBar || !boss) return;
  const int shown = player && player->isRush && player->isControl && !boss->defeated ? 1 : 0;
  if (shown == shownBar_) return;
  shownBar_ = shown;
  if (auto* frame = hpBar->gameObject().GetComponent<platform::MeshRenderer>()) frame->SetEnabled(shown != 0);
  if (hpFill)
    if (auto* fill = hpFill->gameObject().GetComponentInChildren<platform::MeshRenderer>()) fill->SetEnabled(shown != 0);
}

}  // namespace app
