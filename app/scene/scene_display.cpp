#include "app/scene/scene_display.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "combat/boss_manager.h"
#include "flow/player_setting.h"
#include "platform/camera.h"
#include "platform/input.h"
#include "platform/mesh.h"
#include "platform/physics.h"
#include "platform/renderer.h"
#include "platform/ui.h"
#include "platform/update_scheduler.h"
#include "platform/world.h"
#include "player/player_controller.h"

namespace app {

void SceneDisplay::OnEnabled() {
  world().scheduler().AddOrderedAfterUpdate(UpdateCallback::Of<&SceneDisplay::AfterUpdate>(this), kAfterUpdateOrder);
}

void SceneDisplay::OnDisabled() {
  world().scheduler().RemoveOrderedAfterUpdate(UpdateCallback::Of<&SceneDisplay::AfterUpdate>(this), kAfterUpdateOrder);
}

void SceneDisplay::OnDestroyed() {
  world().scheduler().RemoveOrderedAfterUpdate(UpdateCallback::Of<&SceneDisplay::AfterUpdate>(this), kAfterUpdateOrder);
}

void SceneDisplay::AfterUpdate() {
  ShowLevel();
  ShowProgress();
  ShowSound();
  ShowHint();
  ShowHoldHint();
  ShowBoss();
  ShowBossBar();
  ShowBossMarks();
  FrameBoss();
}

void SceneDisplay::MakeLooks(platform::Scene& scene) {
  // A box under the ground that casts the blob shadow of the boss: dark whatever its height.
  platform::GameObject& shadow = scene.CreateObject("Boss Shadow", &transform());
  shadow
      .AddComponent<platform::MeshRenderer>(platform::Shape::Box, platform::Vec3(0.1f),
                                            platform::Vec3(4.6f, 0.1f, 4.6f))
      .castsShadow = true;
  shadow.SetActive(false);
  shadow_ = &shadow.transform();
  // A red ring where the jump will land: a red disc with a disc of the track's colour on it.
  platform::GameObject& landing = scene.CreateObject("Landing Mark", &transform());
  landing.transform().SetPosition(BossManager::kLandingPoint);
  platform::GameObject& ring = scene.CreateObject("Landing Ring", &landing.transform());
  ring.transform().SetLocalPosition(platform::Vec3(0, 0.012f, 0));
  ring.AddComponent<platform::MeshRenderer>(platform::Shape::Cylinder, platform::Vec3(0.95f, 0.2f, 0.15f),
                                            platform::Vec3(3.8f, 0.02f, 3.8f), 0.7f);
  platform::GameObject& inner = scene.CreateObject("Landing Inner", &landing.transform());
  inner.transform().SetLocalPosition(platform::Vec3(0, 0.024f, 0));
  inner.AddComponent<platform::MeshRenderer>(platform::Shape::Cylinder, platform::Vec3(0.42f, 0.45f, 0.52f),
                                             platform::Vec3(3.0f, 0.02f, 3.0f));
  platform::GameObject& dot = scene.CreateObject("Landing Dot", &landing.transform());
  dot.transform().SetLocalPosition(platform::Vec3(0, 0.036f, 0));
  dot.AddComponent<platform::MeshRenderer>(platform::Shape::Cylinder, platform::Vec3(0.95f, 0.2f, 0.15f),
                                           platform::Vec3(0.9f, 0.02f, 0.9f), 0.7f);
  landing.SetActive(false);
  landing_ = &landing.transform();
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
  if (soundPlate) soundPlate->color = mute ? platform::Vec3(0.72f, 0.2f, 0.18f) : platform::Vec3(0.12f, 0.5f, 0.22f);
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
  if (fingerShown)
    finger->transform().SetLocalScale(platform::Vec3(1.0f - 0.14f * std::abs(std::cos(phase * 6.2831853f))));
  if (hintShown) hint->SetLocalScale(platform::Vec3(1.0f + 0.06f * wave, 1.0f + 0.06f * wave, 1.0f));
}

// After the start tap the title's hint is gone; until the finger holds, this one says what to do.
void SceneDisplay::ShowHoldHint() {
  if (!holdHint || !player) return;
  const platform::Canvas* titleCanvas = finger ? platform::Ui::CanvasOf(finger->gameObject()) : nullptr;
  const bool title =
      finger && finger->gameObject().activeInHierarchy() && titleCanvas && titleCanvas->isActiveAndEnabled();
  const bool run = !title && !player->isGoal && !player->isRush;
  const bool held = world().input().pointerHeld();
  if (!run) {
    released_ = 0;
    held_ = false;
  } else if (held) {
    released_ = 0;
    held_ = true;
  } else {
    released_ += world().unscaledDeltaTime();
  }
  // At once after the tap, before any hold; after a hold, once the finger has been off a while.
  const bool show = run && !held && (!held_ || released_ >= kHoldHintWait);
  if (holdHint->activeSelf() != show) holdHint->SetActive(show);
  if (!show) return;
  const float phase = float(std::fmod(world().unscaledTime(), double(kHintPeriod)) / kHintPeriod);
  const float pulse = 1.0f + 0.05f * std::sin(phase * 6.2831853f);
  holdHint->transform().SetLocalScale(platform::Vec3(pulse, pulse, 1.0f));
  if (holdFinger)
    holdFinger->transform().SetLocalScale(platform::Vec3(1.0f - 0.16f * std::abs(std::cos(phase * 3.14159265f))));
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
    if (auto* fill = hpFill->gameObject().GetComponentInChildren<platform::MeshRenderer>())
      fill->SetEnabled(shown != 0);
}

// The fight runs from the goal to the reset: the boss's shadow follows it, the ring marks where it
// lands, and the arch, now between the camera and the character, is out of the way.
void SceneDisplay::ShowBossMarks() {
  if (!boss || !player) return;
  const bool fight = player->isRush;
  const bool standing = fight && boss->gameObject().activeInHierarchy();
  if (standing) bossSeen_ = boss->transform().position();
  for (platform::MeshRenderer* m : archMeshes)
    if (m->enabled() == fight) m->SetEnabled(!fight);
  if (shadow_) {
    if (shadow_->gameObject().activeSelf() != standing) shadow_->gameObject().SetActive(standing);
    if (standing) {
      const float height = std::max(0.0f, bossSeen_.y);
      shadow_->SetPosition(platform::Vec3(bossSeen_.x, -3.0f, bossSeen_.z));
      shadow_->SetLocalScale(platform::Vec3(1.0f - 0.45f * std::min(1.0f, height / 12.0f)));
    }
  }
  if (landing_) {
    const bool mark = standing && !boss->defeated;
    if (landing_->gameObject().activeSelf() != mark) landing_->gameObject().SetActive(mark);
    if (mark) {
      const float phase = float(std::fmod(world().unscaledTime(), 0.6) / 0.6);
      const float pulse = 1.0f + 0.07f * std::sin(phase * 6.2831853f);
      landing_->SetLocalScale(platform::Vec3(pulse, 1, pulse));
    }
  }
}

// Turns and zooms the view (the camera's display framing; the camera itself stays where play
// put it) so that the boss's box, bar included, lies inside the frame below the HUD, with the
// character's upper body in it too. It keeps the game's own view whenever that already holds,
// and eases in over the fight's first moment.
void SceneDisplay::FrameBoss() {
  if (!camera) return;
  const bool fight = player && boss && player->isRush;
  if (!fight) {
    if (fight_) {
      camera->framingOffset = platform::Vec3(0);
      camera->framingEuler = platform::Vec3(0);
      camera->framingFov = 0;
    }
    fight_ = false;
    fightTime_ = 0;
    return;
  }
  if (!fight_) {
    bossSeen_ = boss->transform().position();
    fightTime_ = 0;
  }
  fight_ = true;
  fightTime_ += world().unscaledDeltaTime();
  int w = world().input().screenWidth(), h = world().input().screenHeight();
  if (w <= 0 || h <= 0) w = 1080, h = 1920;
  const float scale = world().ui().scaleFactor(w, h);
  const float yTop = 1.0f - 2.0f * (hudBottom * scale + 0.02f * float(h)) / float(h);
  const float yBottom = -0.9f, xEdge = 0.9f;
  const float aspect = float(w) / float(h);

  // The angles of the points to keep, up and to the side, seen from the camera as play put it.
  const platform::Transform& cam = camera->transform();
  const platform::Quat toCamera = glm::conjugate(cam.rotation());
  const float t = std::clamp(fightTime_ / kFramingEase, 0.0f, 1.0f);
  const float ease = t * t * (3 - 2 * t);
  // Thrown by the crush, the character lies behind where it stood: the view draws back over it.
  const auto* body = player->GetComponent<platform::Rigidbody>();
  const bool down = body && !body->isKinematic();
  downTime_ = down ? downTime_ + world().unscaledDeltaTime() : 0.0f;
  const float d = std::clamp(downTime_ / kFramingEase, 0.0f, 1.0f);
  // From higher and farther back than play's low camera, so the ground under the boss shows.
  camera->framingOffset = kFramingLift * ease + kKnockedOutLift * (d * d * (3 - 2 * d));
  const platform::Vec3 eye = cam.position() + camera->framingOffset;
  const platform::Quat bossTurn =
      boss->gameObject().activeInHierarchy() ? boss->transform().rotation() : platform::Quat(1, 0, 0, 0);
  float top = -1e9f, bottom = 1e9f, left = 1e9f, right = -1e9f;
  auto keep = [&](platform::Vec3 world) {
    const platform::Vec3 v = toCamera * (world - eye);
    if (v.z < 0.2f) return;
    const float up = std::atan2(v.y, v.z), side = std::atan2(v.x, v.z);
    top = std::max(top, up), bottom = std::min(bottom, up);
    right = std::max(right, side), left = std::min(left, side);
  };
  for (int i = 0; i < 8; ++i) {
    const platform::Vec3 local{(i & 1) ? kBossBoxHigh.x : kBossBoxLow.x, (i & 2) ? kBossBoxHigh.y : kBossBoxLow.y,
                               (i & 4) ? kBossBoxHigh.z : kBossBoxLow.z};
    keep(bossSeen_ + bossTurn * local);
  }
  const platform::Vec3 runner = player->transform().position();
  if (down) {
    for (float y : {-0.2f, 1.9f}) keep(runner + player->transform().rotation() * platform::Vec3(0, y, 0));
  } else {
    keep(runner + platform::Vec3(0, 1.3f, 0));
  }
  if (top < bottom) return;

  // The narrowest view at which some turn fits every point; then the least turn at that view.
  const float base = glm::radians(camera->fieldOfView) * 0.5f;
  auto fits = [&](float half, float& pitch, float& yaw) {
    const float t = std::tan(half), tx = aspect * t;
    const float loP = top - std::atan(yTop * t), hiP = bottom - std::atan(yBottom * t);
    const float loY = right - std::atan(xEdge * tx), hiY = left + std::atan(xEdge * tx);
    if (loP > hiP || loY > hiY) return false;
    pitch = std::clamp(0.0f, loP, hiP);
    yaw = std::clamp(0.0f, loY, hiY);
    return true;
  };
  // Zooming in as far as kFramingZoomIn while the boss is far makes it bigger; everything kept
  // still fits.
  float pitch = 0, yaw = 0;
  float lo = base * kFramingZoomIn, hi = glm::radians(60.0f);
  if (!fits(lo, pitch, yaw)) {
    for (int i = 0; i < 24; ++i) {
      const float mid = 0.5f * (lo + hi);
      float p, y;
      (fits(mid, p, y) ? hi : lo) = mid;
    }
    lo = hi;
  }
  const float half = lo;
  if (!fits(half, pitch, yaw)) return;
  // Positive x turns the view down, positive y to the right.
  camera->framingEuler = platform::Vec3(-glm::degrees(pitch), glm::degrees(yaw), 0) * ease;
  camera->framingFov = glm::degrees(2.0f * (base + (half - base) * ease));
}

}  // namespace app
