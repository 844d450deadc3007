#include "app/scene/feedback_display.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/scene/models.h"
#include "combat/boss_manager.h"
#include "flow/player_setting.h"
#include "level/gate_manager.h"
#include "platform/effects.h"
#include "platform/mesh.h"
#include "platform/renderer.h"
#include "platform/ui.h"
#include "platform/update_scheduler.h"
#include "platform/world.h"
#include "player/player_controller.h"

namespace app {

using platform::GameObject;
using platform::Vec2;
using platform::Vec3;

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kPopUpHeight = 2.4f;  // world units above the character's feet
constexpr float kPopUpStep = 135.0f;  // a new number pushes the older ones up this far, clear of it
constexpr float kCoinBend = 160.0f;   // how far a coin's path bows to the side
constexpr float kConfettiGravity = 700.0f;
constexpr float kConfettiFall = 520.0f;  // the fastest a piece falls, UI units per second
constexpr int kBurstCount = 26;
constexpr float kPopUpFont = 112.0f;
constexpr float kPopUpClearance = 14.0f;  // UI units a pop-up keeps from what it gives way to
constexpr float kSlowPunch = 0.12f;       // seconds of the blast at full speed before the slow beat

// The screen in UI units, as the canvas lays it out.
Vec2 ScreenInUi(platform::World& world, int& w, int& h, float& scale) {
  w = world.input().screenWidth();
  h = world.input().screenHeight();
  if (w <= 0 || h <= 0) w = 1080, h = 1920;
  scale = world.ui().scaleFactor(w, h);
  return {float(w) / scale, float(h) / scale};
}

}  // namespace

void FeedbackDisplay::OnEnabled() {
  world().scheduler().AddOrderedAfterUpdate(UpdateCallback::Of<&FeedbackDisplay::AfterUpdate>(this), kAfterUpdateOrder);
}

void FeedbackDisplay::OnDisabled() {
  world().scheduler().RemoveOrderedAfterUpdate(UpdateCallback::Of<&FeedbackDisplay::AfterUpdate>(this),
                                               kAfterUpdateOrder);
  if (scene().tearingDown()) return;  // what the looks point to may be gone already
  // Nothing is left half shown: props get their colours back, the camera its place.
  for (Flash& f : flashes_) EndFlash(f);
  if (shaken_ && camera && camera->localPosition() == shakenAt_) camera->SetLocalPosition(shakeRest_);
  shaken_ = false;
  shakeLeft_ = 0;
  shakeOffset_ = Vec3(0);
  if (slowLeft_ > 0) AnimateSlowMotion(2 * kSlowBeat + kSlowPunch);
  debrisLeft_ = 0;
  AnimateDebris(0);
}

void FeedbackDisplay::OnDestroyed() {
  world().scheduler().RemoveOrderedAfterUpdate(UpdateCallback::Of<&FeedbackDisplay::AfterUpdate>(this),
                                               kAfterUpdateOrder);
}

// ---- the looks, made once ------------------------------------------------------------------

void FeedbackDisplay::MakeLooks(platform::Scene& scene) {
  GameObject& layer = scene.CreateObject("Feedback UI", &transform());
  layer.AddComponent<platform::Canvas>();
  layer.AddComponent<platform::UiRect>().Stretch();
  popUpLayer_ = &layer.transform();

  for (int i = 0; i < kPopUps; ++i) {
    PopUp& p = popUps_[std::size_t(i)];
    p.object = &scene.CreateObject("Pop Up " + std::to_string(i), &layer.transform());
    p.rect = &p.object->AddComponent<platform::UiRect>();
    p.rect->size = Vec2(560, 130);
    p.fade = &p.object->AddComponent<platform::FadingGroup>();
    p.text = &p.object->AddComponent<platform::Text>();
    p.text->fontSize = kPopUpFont;
    p.text->rank = label_rank::kPopUp;
    p.text->outline = 0.07f;
    p.object->SetActive(false);
  }
  for (int i = 0; i < kFlyingCoins; ++i) {
    Coin& c = coins_[std::size_t(i)];
    c.object = &scene.CreateObject("Flying Coin " + std::to_string(i), &layer.transform());
    c.rect = &c.object->AddComponent<platform::UiRect>();
    c.rect->size = Vec2(56, 56);
    // A coin flies past a gate's value without blanking it.
    c.object->AddComponent<platform::UiImage>(palette.gold, 1.0f, platform::UiImage::Style::Circle).rank =
        label_rank::kPopUp;
    GameObject& mark = scene.CreateObject("Flying Coin Mark", &c.object->transform());
    mark.AddComponent<platform::UiRect>().size = Vec2(30, 30);
    mark.AddComponent<platform::UiImage>(Vec3(0.85f, 0.6f, 0.1f), 1.0f, platform::UiImage::Style::Circle).rank =
        label_rank::kPopUp;
    c.object->SetActive(false);
  }
  const Vec3 confettiColors[] = {palette.good,
                                 palette.bad,
                                 palette.range,
                                 palette.gold,
                                 Vec3(0.95f, 0.5f, 0.85f),
                                 Vec3(1, 1, 1),
                                 Vec3(0.55f, 0.35f, 0.95f)};
  // Paper squares, dots and short strips, in every colour.
  const platform::UiImage::Style styles[] = {platform::UiImage::Style::Rect, platform::UiImage::Style::Circle,
                                             platform::UiImage::Style::Rect, platform::UiImage::Style::Rounded};
  for (int i = 0; i < kConfetti; ++i) {
    Confetto& c = confetti_[std::size_t(i)];
    c.object = &scene.CreateObject("Confetto", &layer.transform());
    c.rect = &c.object->AddComponent<platform::UiRect>();
    c.image = &c.object->AddComponent<platform::UiImage>(confettiColors[std::size_t(i) % std::size(confettiColors)],
                                                         1.0f, styles[std::size_t(i / 3) % std::size(styles)]);
    c.object->SetActive(false);
  }
  // The boss's pieces: a copy of each of its meshes, in its colours before any flash.
  for (std::size_t i = 0; i < bossMeshes.size() && i < debris_.size(); ++i) {
    const platform::MeshRenderer& m = *bossMeshes[i];
    Piece& d = debris_[i];
    d.object = &scene.CreateObject("Boss Piece", &transform());
    d.mesh = &d.object->AddComponent<platform::MeshRenderer>(m.shape, m.color, m.size, m.emissive);
    d.mesh->castsShadow = m.size.x * m.size.z > 0.8f;
    d.object->SetActive(false);
  }

  auto effect = [&](const char* name, Vec3 color, int burst, float speed, float size, float life, float gravity) {
    GameObject& o = scene.CreateObject(name, &transform());
    auto& e = o.AddComponent<platform::ParticleEffect>();
    e.color = color;
    e.duration = 0.2f;
    e.burstCount = burst;
    e.startSpeed = speed;
    e.startSize = size;
    e.startLifetime = life;
    e.gravity = gravity;
    return &e;
  };
  for (int i = 0; i < kBursts; ++i)
    bursts_[std::size_t(i)] = effect("Pickup Burst", palette.good, 0, 3.0f, 0.14f, 0.5f, 5);
  // The boss's end: a fireball, sparks that fall, and smoke that rises after them (made first,
  // so that it draws under the fire).
  bossBoom_[2] = effect("Boss Smoke", Vec3(0.3f, 0.27f, 0.27f), 0, 3.0f, 2.6f, 1.8f, -2.0f);
  bossBoom_[2]->duration = 0.8f;
  bossBoom_[2]->emissionRate = 60;
  bossBoom_[0] = effect("Boss Blast", Vec3(1.0f, 0.55f, 0.12f), 180, 10.0f, 2.0f, 1.0f, 0);
  bossBoom_[1] = effect("Boss Sparks", Vec3(1.0f, 0.9f, 0.4f), 140, 16.0f, 0.4f, 1.4f, 9);

  if (completePanel) {
    GameObject& earned = scene.CreateObject("Earned Coins", &completePanel->transform());
    auto& rect = earned.AddComponent<platform::UiRect>();
    rect.anchoredPosition = Vec2(0, 20);
    rect.size = Vec2(420, 110);
    GameObject& icon = scene.CreateObject("Earned Coin Icon", &earned.transform());
    auto& iconRect = icon.AddComponent<platform::UiRect>();
    iconRect.anchoredPosition = Vec2(-150, 0);
    iconRect.size = Vec2(80, 80);
    icon.AddComponent<platform::UiImage>(palette.gold, 1.0f, platform::UiImage::Style::Circle);
    GameObject& mark = scene.CreateObject("Earned Coin Mark", &icon.transform());
    mark.AddComponent<platform::UiRect>().size = Vec2(44, 44);
    mark.AddComponent<platform::UiImage>(Vec3(0.85f, 0.6f, 0.1f), 1.0f, platform::UiImage::Style::Circle);
    GameObject& text = scene.CreateObject("Earned Coins Text", &earned.transform());
    auto& textRect = text.AddComponent<platform::UiRect>();
    textRect.anchoredPosition = Vec2(40, 0);
    textRect.size = Vec2(300, 110);
    earnedText_ = &text.AddComponent<platform::Text>();
    earnedText_->fontSize = 84;
    earnedText_->color = palette.gold;
    earnedText_->SetText("+0");
  }
}

// ---- each frame ----------------------------------------------------------------------------

void FeedbackDisplay::AfterUpdate() {
  const float dt = world().unscaledDeltaTime();
  WatchPlayer();
  WatchCoins();
  WatchKnockBack();
  WatchBoss();
  WatchWin();
  watching_ = !(title && title->isActiveAndEnabled());
  AnimatePopUps(dt);
  AnimateCoins(dt);
  AnimateFlashes(dt);
  AnimateShake(dt);
  AnimateSlowMotion(dt);
  AnimateConfetti(dt);
  AnimateCountUp(dt);
  AnimateDebris(dt);
}

float FeedbackDisplay::NextRandom() {
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  return float(rng_ >> 8) * (1.0f / 16777216.0f);
}

Vec2 FeedbackDisplay::ScreenPointOf(Vec3 point) const {
  int w = 0, h = 0;
  float scale = 1;
  const Vec2 screen = ScreenInUi(world(), w, h, scale);
  const Vec3 s = platform::Renderer::WorldToScreen(world(), point, w, h);
  if (s.z > 1.0f || s.z < 0.0f) return Vec2(0, 0);  // behind the camera: the middle will do
  return Vec2(s.x / scale, s.y / scale) - screen * 0.5f;
}

// The power level, fire rate, range, triple shot and assistants, against the last frame's. A
// reset sets them back while the title shows, which is no change of the player's doing.
void FeedbackDisplay::WatchPlayer() {
  if (!player) return;
  int allies = 0;
  if (player->assist)
    for (std::size_t i = 0; i < player->assist->childCount(); ++i)
      if (player->assist->GetChild(i)->gameObject().activeSelf()) ++allies;
  const bool playing = !(title && title->isActiveAndEnabled());
  if (watching_ && playing) {
    const int power = int(player->powerLevel) - int(power_);
    const long rate = std::lround((fireRate_ - player->fireRate) * 100.0f);  // a lower rate is faster
    const long range = std::lround(player->fireDis - fireDis_);
    if (power != 0) {
      ShowChange(0, power);
    } else if (rate != 0) {
      ShowChange(1, rate);
    } else if (range != 0) {
      ShowChange(2, range);
    }
    if (player->isTriple && !triple_) ShowPopUp("x3", palette.triple);
    // A new form is news of its own: a banner and a double burst, so the turn reads as a change.
    if (form_ >= 0 && int(player->type) != form_) {
      const bool up = int(player->type) > form_;
      ShowPopUp(up ? "NEW FORM!" : "FORM LOST", up ? Vec3(0.75f, 0.45f, 1.0f) : palette.bad);
      Burst(up ? Vec3(0.75f, 0.45f, 1.0f) : palette.bad);
    }
    if (allies > allies_) ShowPopUp("+1 ALLY", palette.gold);
  }
  power_ = player->powerLevel;
  fireRate_ = player->fireRate;
  fireDis_ = player->fireDis;
  triple_ = player->isTriple;
  form_ = player->type;
  allies_ = allies;
}

void FeedbackDisplay::WatchCoins() {
  if (!setting) return;
  const std::int32_t coin = setting->coin;
  const bool playing = !(title && title->isActiveAndEnabled());
  if (!playing) levelStartCoin_ = coin;
  if (watching_ && playing && coin > coin_ && coinTarget) {
    // Coins are picked up where the character stands.
    const Vec2 from = player ? ScreenPointOf(player->transform().position() + Vec3(0, 1.0f, 0)) : Vec2(0, 0);
    const int n = std::clamp(int((std::int64_t(coin) - coin_) / 10), 1, kCoinsPerPickup);
    int launched = 0;
    for (Coin& c : coins_) {
      if (c.flying) continue;
      c.flying = true;
      c.age = -kCoinStagger * float(launched);
      c.from = from + Vec2(NextRandom() - 0.5f, NextRandom() - 0.5f) * 90.0f;
      c.bend = Vec2((NextRandom() - 0.5f) * 2.0f * kCoinBend, (NextRandom() - 0.5f) * kCoinBend);
      if (++launched == n) break;
    }
  }
  coin_ = coin;
}

void FeedbackDisplay::WatchKnockBack() {
  if (!player) return;
  if (player->isKnockedBack && !knockedBack_) Shake(kShakeTime, kShakeAmplitude);
  knockedBack_ = player->isKnockedBack;
}

void FeedbackDisplay::WatchBoss() {
  if (!boss) return;
  if (boss->defeated && !defeated_) {
    // At its body, in this frame: the boss's object went out with the last hit.
    const Vec3 at = boss->transform().position() + boss->transform().rotation() * Vec3(0, 3.9f, 0);
    for (platform::ParticleEffect* e : bossBoom_) {
      if (!e) continue;
      e->transform().SetPosition(at);
      e->Clear();
      e->Stop();
      e->Play();
    }
    if (platform::ParticleEffect* e = boss->explosionDeath) {
      e->transform().SetPosition(at);
      e->Clear();
      e->Stop();
      e->Play();
    }
    BreakBoss();
    slowLeft_ = 2 * kSlowBeat + kSlowPunch;
    AnimateSlowMotion(0);
    Shake(kBossShakeTime, kBossShakeAmplitude);
  }
  defeated_ = boss->defeated;
}

void FeedbackDisplay::WatchWin() {
  const bool won = completePanel && completePanel->activeSelf();
  if (won && !won_) {
    earned_ = std::max(0, int(std::int64_t(coin_) - levelStartCoin_));
    countAge_ = 0;
    shownEarned_ = -1;
    int w = 0, h = 0;
    float scale = 1;
    const Vec2 screen = ScreenInUi(world(), w, h, scale);
    confettiLeft_ = kConfettiTime;
    int i = 0;
    for (Confetto& c : confetti_) {
      // Spread over the upper part of the screen, already falling, so the first frame shows it.
      c.position = Vec2((NextRandom() - 0.5f) * screen.x, screen.y * (0.02f + 0.5f * NextRandom()));
      c.velocity = Vec2((NextRandom() - 0.5f) * 260.0f, 150.0f - 400.0f * NextRandom());
      c.width = 20.0f + 16.0f * NextRandom();
      // Squares and dots, and every third piece a strip twice as long as it is wide.
      c.height = (i++ % 3 == 2) ? c.width * 2.2f : c.width;
      c.rect->size = Vec2(c.width, c.height);
      c.spin = 4.0f + 8.0f * NextRandom();
      c.phase = NextRandom() * 2 * kPi;
      c.image->alpha = 1;
      c.rect->anchoredPosition = c.position;
      c.object->SetActive(true);
    }
  } else if (!won && won_) {
    confettiLeft_ = 0;
    AnimateConfetti(0);
  }
  won_ = won;
}

// ---- showing -------------------------------------------------------------------------------

// A change of the power, fire rate or range: it adds to the pop-up of its kind that still shows,
// which goes when the two cancel out, so opposite numbers never stack.
void FeedbackDisplay::ShowChange(int kind, long change) {
  char text[24];
  auto write = [&](long v) {
    std::snprintf(text, sizeof text, kind == 0 ? "%+ld" : kind == 1 ? "%+ld RATE" : "%+ld RANGE", v);
  };
  auto colour = [&](long v) { return v < 0 ? palette.bad : kind == 2 ? palette.range : palette.good; };
  for (PopUp& p : popUps_) {
    if (!p.object->activeSelf() || p.kind != kind || p.age >= kPopUpMerge) continue;
    p.value += change;
    if (p.value == 0) {
      p.object->SetActive(false);
      return;
    }
    write(p.value);
    p.text->SetText(text);  // a few characters: no allocation
    p.text->color = colour(p.value);
    p.age = std::min(p.age, 0.15f);
    p.fade->alpha = 1;
    return;
  }
  write(change);
  ShowPopUp(text, colour(change), kind, change);
}

void FeedbackDisplay::ShowPopUp(const char* text, Vec3 color, int kind, long value) {
  if (!player || !popUpLayer_) return;
  for (PopUp& p : popUps_)
    if (p.object->activeSelf()) p.from.y += kPopUpStep;
  PopUp& p = popUps_[std::size_t(nextPopUp_)];
  nextPopUp_ = (nextPopUp_ + 1) % kPopUps;
  p.from = ScreenPointOf(player->transform().position() + Vec3(0, kPopUpHeight, 0));
  p.age = 0;
  p.drop = 0;
  p.kind = kind;
  p.value = value;
  p.text->SetText(text);  // a few characters: no allocation
  p.text->color = color;
  p.rect->anchoredPosition = p.from;
  p.fade->alpha = 1;
  p.object->SetActive(true);
  Burst(color);
}

// Every piece of the boss still on it (broken armour is gone already) takes the place of its
// mesh and flies out from the body a little, then falls under it.
void FeedbackDisplay::BreakBoss() {
  const platform::Transform& root = boss->transform();
  const Vec3 centre = root.position() + root.rotation() * Vec3(0, 3.9f, 0);
  for (std::size_t i = 0; i < bossMeshes.size() && i < debris_.size(); ++i) {
    Piece& d = debris_[i];
    if (!d.object) continue;
    const platform::Transform& t = bossMeshes[i]->transform();
    bool on = true;
    for (const platform::Transform* u = &t; u && u != &root; u = u->parent()) on = on && u->gameObject().activeSelf();
    if (!on) continue;
    d.object->transform().SetPosition(t.position());
    d.object->transform().SetRotation(t.rotation());
    const Vec3 scale = t.lossyScale();
    d.object->transform().SetLocalScale(scale);
    const Vec3 extent = glm::abs(d.mesh->size * scale);
    d.rest = 0.5f * std::min({extent.x, extent.y, extent.z});
    const Vec3 out = t.position() - centre;
    d.velocity = Vec3(out.x * 0.8f, 1.5f + 3.5f * NextRandom() + out.y * 0.6f, out.z * 0.6f) +
                 Vec3(NextRandom() - 0.5f, 0, NextRandom() - 0.5f) * 2.0f;
    d.axis = glm::normalize(Vec3(NextRandom() - 0.5f, NextRandom() - 0.5f, NextRandom() - 0.5f) + Vec3(0.01f));
    d.spin = 120.0f + 360.0f * NextRandom();
    d.object->SetActive(true);
  }
  debrisLeft_ = kDebrisTime;
}

// The pieces fall on real time (the beat slows the blast, not them: they are down before the win
// panel shows), bounce low, tumble to rest and sink into the ground at the end.
void FeedbackDisplay::AnimateDebris(float dt) {
  if (debrisLeft_ <= 0) return;
  const bool titleShown = title && title->isActiveAndEnabled();
  debrisLeft_ = titleShown ? 0.0f : debrisLeft_ - dt;
  const float step = dt;
  for (Piece& d : debris_) {
    if (!d.object || !d.object->activeSelf()) continue;
    if (debrisLeft_ <= 0) {
      d.object->SetActive(false);
      continue;
    }
    platform::Transform& t = d.object->transform();
    if (debrisLeft_ < 1.0f) d.rest -= 1.2f * step;  // into the ground
    d.velocity.y -= kDebrisGravity * step;
    Vec3 p = t.position() + d.velocity * step;
    if (p.y < d.rest) {
      p.y = d.rest;
      d.velocity.y = std::abs(d.velocity.y) > 2.0f ? -d.velocity.y * 0.3f : 0.0f;
      d.velocity.x *= 0.6f, d.velocity.z *= 0.6f;
      d.spin *= 0.5f;
    }
    if (p.y <= d.rest + 0.01f) {  // sliding on the ground slows it down
      const float grip = std::max(0.0f, 1.0f - 8.0f * step);
      d.velocity.x *= grip, d.velocity.z *= grip;
    }
    t.SetPosition(p);
    if (d.spin > 1.0f) t.SetRotation(glm::angleAxis(glm::radians(d.spin * step), d.axis) * t.rotation());
  }
}

void FeedbackDisplay::Burst(Vec3 color) {
  platform::ParticleEffect* e = bursts_[std::size_t(nextBurst_)];
  nextBurst_ = (nextBurst_ + 1) % kBursts;
  if (!e || !player) return;
  e->color = color;
  e->transform().SetPosition(player->transform().position() + Vec3(0, 1.0f, 0.2f));
  e->Emit(kBurstCount);
}

void FeedbackDisplay::Shake(float time, float amplitude) {
  // A stronger shake takes over; a weaker one waits for nothing and is dropped.
  const float now = shakeLeft_ > 0 ? shakeAmplitude_ * shakeLeft_ / shakeTime_ : 0.0f;
  if (amplitude < now) return;
  shakeTime_ = shakeLeft_ = time;
  shakeAmplitude_ = amplitude;
}

void FeedbackDisplay::OnPropHit(GameObject& prop) {
  for (Flash& f : flashes_)
    if (f.count > 0 && f.prop.get() == &prop) {
      f.left = kFlashTime;  // hit again: white again, from the colours it had before
      return;
    }
  Flash* slot = nullptr;
  for (Flash& f : flashes_)
    if (f.count == 0) {
      slot = &f;
      break;
    }
  if (!slot) {
    slot = &flashes_[std::size_t(nextFlash_)];
    nextFlash_ = (nextFlash_ + 1) % kFlashes;
    EndFlash(*slot);
  }
  slot->prop = prop.handle();
  CollectMeshes(prop.transform(), *slot);
  slot->left = kFlashTime;
}

void FeedbackDisplay::CollectMeshes(platform::Transform& t, Flash& f) {
  if (f.count >= kFlashMeshes) return;
  if (auto* m = t.gameObject().GetComponent<platform::MeshRenderer>()) {
    f.meshes[std::size_t(f.count)] = platform::Handle<platform::MeshRenderer>(m);
    f.base[std::size_t(f.count)] = m->color;
    ++f.count;
  }
  for (std::size_t i = 0; i < t.childCount(); ++i) CollectMeshes(*t.GetChild(i), f);
}

void FeedbackDisplay::EndFlash(Flash& f) {
  for (int i = 0; i < f.count; ++i)
    if (platform::MeshRenderer* m = f.meshes[std::size_t(i)].get()) m->color = f.base[std::size_t(i)];
  f.count = 0;
  f.left = 0;
  f.prop.reset();
}

// ---- animating -----------------------------------------------------------------------------

Vec2 FeedbackDisplay::PopUpSize(const PopUp& p) {
  // About the glyphs' box: the font's digits and capitals are about two thirds of its size wide.
  const float chars = float(p.text->text().size());
  return Vec2(chars * 0.7f + 2 * p.text->outline, 1.05f + 2 * p.text->outline) * p.text->fontSize;
}

// The gates ahead and the character's level label, as boxes on the screen in UI units.
void FeedbackDisplay::CollectBlockers() {
  blockerCount_ = 0;
  if (!player) return;
  int w = 0, h = 0;
  float scale = 1;
  const Vec2 screen = ScreenInUi(world(), w, h, scale);
  const platform::ScreenProjection project = platform::Renderer::ProjectionOf(world(), w, h);
  auto add = [&](const Vec3* corners, int n) {
    if (blockerCount_ >= int(blockers_.size())) return;
    Box b{Vec2(1e9f), Vec2(-1e9f)};
    for (int i = 0; i < n; ++i) {
      const Vec3 s = project(corners[i]);
      if (s.z <= 0 || s.z >= 1) return;
      const Vec2 u = Vec2(s.x, s.y) / scale - screen * 0.5f;
      b.lo = glm::min(b.lo, u), b.hi = glm::max(b.hi, u);
    }
    blockers_[std::size_t(blockerCount_++)] = b;
  };
  const float playerZ = player->transform().position().z;
  // A world label's text as the renderer lays it out, about: shrunk to its rectangle's width.
  auto label = [&](const platform::UiRect& rect) {
    const auto* text = rect.GetComponent<platform::Text>();
    if (!text || text->text().empty() || !rect.gameObject().activeInHierarchy()) return;
    const Vec3 c = platform::Renderer::WorldRectCentre(rect);
    const float k = rect.transform().lossyScale().x;
    const float wide = 0.7f * float(text->text().size()) * text->fontSize;
    const float shrink = std::min(1.0f, rect.size.x / std::max(wide, 1.0f));
    const float hw = 0.5f * wide * shrink * k, hh = 0.6f * text->fontSize * shrink * k;
    const Vec3 corners[4] = {c + Vec3(-hw, -hh, 0), c + Vec3(hw, -hh, 0), c + Vec3(-hw, hh, 0), c + Vec3(hw, hh, 0)};
    add(corners, 4);
  };
  // A prop's label: child 0 of its canvas, child 0 of the prop.
  auto propLabel = [&](const platform::Transform& prop) {
    if (prop.childCount() == 0) return;
    const platform::Transform& canvas = *prop.GetChild(0);
    if (!canvas.gameObject().GetComponent<platform::Canvas>() || canvas.childCount() == 0) return;
    if (const auto* rect = canvas.GetChild(0)->gameObject().GetComponent<platform::UiRect>()) label(*rect);
  };
  auto gate = [&](const platform::Transform& g) {
    if (!g.gameObject().activeInHierarchy() || g.childCount() < 2) return;
    const Vec3 p = g.position();
    // A gate just passed still shows its value for a moment, on the way past the camera.
    if (p.z <= playerZ + 0.2f && p.z > playerZ - 4.0f) propLabel(g);
    if (p.z <= playerZ + 0.2f || p.z > playerZ + 60.0f) return;
    const auto* panel = g.GetChild(1)->gameObject().GetComponent<platform::MeshRenderer>();
    const float half = 0.5f * (panel ? panel->size.x : 1.6f) * g.lossyScale().x + 0.08f;
    const Vec3 corners[4] = {p + Vec3(-half, 0, 0), p + Vec3(half, 0, 0), p + Vec3(-half, 2.05f, 0),
                             p + Vec3(half, 2.05f, 0)};
    add(corners, 4);
  };
  for (const platform::Transform* g : gates) {
    if (!g) continue;
    if (g->gameObject().GetComponent<GateManager>()) {
      gate(*g);
      continue;
    }
    for (std::size_t i = 0; i < g->childCount(); ++i) gate(*g->GetChild(i));
  }
  for (const platform::Transform* container : labelledProps) {
    if (!container) continue;
    for (std::size_t i = 0; i < container->childCount(); ++i) {
      const platform::Transform& prop = *container->GetChild(i);
      if (prop.gameObject().activeInHierarchy() && std::abs(prop.position().z - playerZ) <= 40.0f) propLabel(prop);
    }
  }
  if (runnerLabel) label(*runnerLabel);
}

void FeedbackDisplay::AnimatePopUps(float dt) {
  bool any = false;
  for (const PopUp& p : popUps_) any = any || p.object->activeSelf();
  if (!any) return;
  CollectBlockers();
  int w = 0, h = 0;
  float scale = 1;
  const Vec2 screen = ScreenInUi(world(), w, h, scale);
  for (PopUp& p : popUps_) {
    if (!p.object->activeSelf()) continue;
    p.age += dt;
    const float t = p.age / kPopUpTime;
    if (t >= 1) {
      p.object->SetActive(false);
      continue;
    }
    // Out fast, then a slow drift up; a quick pop in size; fades over the last half.
    const float rise = 1 - (1 - t) * (1 - t);
    const float pop =
        t < 0.15f ? 0.6f + 0.6f * std::sin(t / 0.15f * kPi * 0.5f) : 1.2f - 0.2f * std::min(1.0f, (t - 0.15f) / 0.15f);
    const Vec2 natural = p.from + Vec2(0, kPopUpRise * rise);
    // Slides down below whatever of a higher rank it would cover, at once; drifts back up slowly.
    const Vec2 half = PopUpSize(p) * (0.5f * pop) + Vec2(kPopUpClearance);
    float y = natural.y - std::max(0.0f, p.drop - 400.0f * dt);
    for (int pass = 0; pass < 8; ++pass) {
      bool moved = false;
      for (int i = 0; i < blockerCount_; ++i) {
        const Box& b = blockers_[std::size_t(i)];
        if (natural.x - half.x < b.hi.x && b.lo.x < natural.x + half.x && y - half.y < b.hi.y && b.lo.y < y + half.y) {
          y = b.lo.y - half.y;
          moved = true;
        }
      }
      if (!moved) break;
    }
    const float floor = -0.5f * screen.y + half.y;
    bool clear = y >= floor;
    p.drop = natural.y - std::max(y, floor);
    p.rect->anchoredPosition = natural - Vec2(0, p.drop);
    // The pop-ups after it keep clear of it too.
    if (clear && blockerCount_ < int(blockers_.size())) {
      const Vec2 at = p.rect->anchoredPosition, size = half - Vec2(kPopUpClearance);
      blockers_[std::size_t(blockerCount_++)] = Box{at - size, at + size};
    }
    p.object->transform().SetLocalScale(Vec3(pop, pop, 1));
    // With no room left below, it waits unseen rather than cover a gate.
    p.fade->alpha = !clear ? 0.0f : t < 0.5f ? 1.0f : 1.0f - (t - 0.5f) * 2.0f;
  }
}

Vec2 FeedbackDisplay::coinTargetPosition() const {
  if (!coinTarget) return Vec2(0, 0);
  int w = 0, h = 0;
  float scale = 1;
  const Vec2 screen = ScreenInUi(world(), w, h, scale);
  const platform::Ui::ScreenRect r = world().ui().ScreenRectOf(*coinTarget);
  return Vec2((r.x + r.w * 0.5f) / scale, (r.y + r.h * 0.5f) / scale) - screen * 0.5f;
}

void FeedbackDisplay::AnimateCoins(float dt) {
  bool any = false;
  Vec2 to(0, 0);
  for (Coin& c : coins_) {
    if (!c.flying) continue;
    if (!any) to = coinTargetPosition(), any = true;
    c.age += dt;
    if (c.age < 0) continue;
    const float t = c.age / kCoinFlyTime;
    if (t >= 1) {
      c.flying = false;
      c.object->SetActive(false);
      bump_ = kBumpTime;
      continue;
    }
    if (!c.object->activeSelf()) c.object->SetActive(true);
    // Along a bowed path, slow at first and fast into the counter.
    const float u = t * t;
    const Vec2 control = (c.from + to) * 0.5f + c.bend;
    const Vec2 p = c.from * ((1 - u) * (1 - u)) + control * (2 * u * (1 - u)) + to * (u * u);
    c.rect->anchoredPosition = p;
    const float s = 1.0f + 0.35f * std::sin(t * kPi) - 0.25f * u;
    c.object->transform().SetLocalScale(Vec3(s, s, 1));
  }
  if (bump_ > 0) {
    bump_ = std::max(0.0f, bump_ - dt);
    const float s = 1.0f + 0.3f * std::sin(bump_ / kBumpTime * kPi);
    if (coinTarget) coinTarget->transform().SetLocalScale(Vec3(s, s, 1));
    if (coinCounter) coinCounter->SetLocalScale(Vec3(s, s, 1));
  }
}

void FeedbackDisplay::AnimateFlashes(float dt) {
  for (Flash& f : flashes_) {
    if (f.count == 0) continue;
    const GameObject* prop = f.prop.get();
    if (!prop || !prop->activeInHierarchy() || f.left <= 0) {
      EndFlash(f);
      continue;
    }
    const float k = 0.85f * f.left / kFlashTime;
    for (int i = 0; i < f.count; ++i)
      if (platform::MeshRenderer* m = f.meshes[std::size_t(i)].get()) {
        const Vec3 base = f.base[std::size_t(i)];
        m->color = base + (Vec3(1) - base) * k;
      }
    f.left -= dt;
  }
}

// The camera carries the shake's offset from one frame's end to the next. Whatever moved it in
// the meantime (a reset, the boss-phase glide) has set its new place, which the shake then
// rides on; a frame without a shake puts it back exactly where it was.
void FeedbackDisplay::AnimateShake(float dt) {
  if (!camera) return;
  Vec3 offset(0);
  if (shakeLeft_ > 0) {
    shakeLeft_ = std::max(0.0f, shakeLeft_ - dt);
    shakePhase_ += dt;
    const float k = shakeLeft_ / shakeTime_;
    const float a = shakeAmplitude_ * k * k;
    offset = Vec3(std::sin(shakePhase_ * 71.0f) * a, std::sin(shakePhase_ * 53.0f + 1.3f) * a * 0.7f, 0);
  }
  if (!shaken_ && offset == Vec3(0)) return;
  const Vec3 p = camera->localPosition();
  if (!shaken_ || p != shakenAt_) shakeRest_ = p;
  camera->SetLocalPosition(shakeRest_ + offset);
  shakenAt_ = camera->localPosition();
  shakeOffset_ = offset;
  shaken_ = offset != Vec3(0);
}

// The slow-motion beat of the boss's end: the explosions run slow, then come back to speed.
// Only effects slow down; the game's own clock runs on, so no outcome changes.
void FeedbackDisplay::AnimateSlowMotion(float dt) {
  if (slowLeft_ <= 0 && effectSpeed_ == 1.0f) return;
  slowLeft_ = std::max(0.0f, slowLeft_ - dt);
  // The first moment at full speed, so the blast is big at once; then slow, then back to speed.
  const float back = slowLeft_ > 2 * kSlowBeat ? 1.0f : slowLeft_ >= kSlowBeat ? 0.0f : 1.0f - slowLeft_ / kSlowBeat;
  effectSpeed_ = slowLeft_ > 0 ? kSlowSpeed + (1.0f - kSlowSpeed) * back : 1.0f;
  for (platform::ParticleEffect* e : bossBoom_)
    if (e) e->simulationSpeed = effectSpeed_;
  if (boss && boss->explosionDeath) boss->explosionDeath->simulationSpeed = effectSpeed_;
}

void FeedbackDisplay::AnimateConfetti(float dt) {
  if (confettiLeft_ <= 0) {
    for (Confetto& c : confetti_)
      if (c.object->activeSelf()) c.object->SetActive(false);
    return;
  }
  confettiLeft_ -= dt;
  const float alpha = std::clamp(confettiLeft_ / 0.6f, 0.0f, 1.0f);
  for (Confetto& c : confetti_) {
    c.velocity.y = std::max(c.velocity.y - kConfettiGravity * dt, -kConfettiFall);
    c.phase += c.spin * dt;
    c.position += Vec2(c.velocity.x + std::sin(c.phase * 0.5f) * 80.0f, c.velocity.y) * dt;
    c.rect->anchoredPosition = c.position;
    // A flat piece tumbling: its width and its height come and go out of step, never to a line.
    c.rect->size.x = c.width * (0.35f + 0.65f * std::abs(std::cos(c.phase)));
    c.rect->size.y = c.height * (0.45f + 0.55f * std::abs(std::sin(c.phase * 0.7f + 1.0f)));
    c.image->alpha = alpha;
  }
}

void FeedbackDisplay::AnimateCountUp(float dt) {
  if (countAge_ < 0 || !earnedText_) return;
  const float t = std::min(1.0f, countAge_ / kCountUpTime);
  const int n = int(std::lround(float(earned_) * t));
  if (n != shownEarned_) {
    char text[16];
    std::snprintf(text, sizeof text, "+%d", n);
    earnedText_->SetText(text);
    shownEarned_ = n;
  }
  countAge_ = t >= 1 ? -1.0f : countAge_ + dt;
}

// ---- for tests -----------------------------------------------------------------------------

}  // namespace app
