/*
 * Turns changes in the game's state into short visual feedback: pop-up texts, particle bursts,
 * flying coins, hit flashes, camera shake, slowed explosions, confetti and a counting total. One
 * after-update callback drives it. The Watch methods compare the player, coins, boss and win panel
 * with what they stored a frame earlier and start effects on a difference, then the Animate
 * methods move everything on by unscaled time. Flashes start from outside instead, through
 * OnPropHit. MakeLooks has to run before the first callback, because it creates the fixed sets of
 * objects that the animation reuses.
 */
#include "app/feedback_display.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "combat/boss_manager.h"
#include "core/update_scheduler.h"
#include "flow/player_setting.h"
#include "platform/effects.h"
#include "platform/mesh.h"
#include "platform/renderer.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "player/player_controller.h"

namespace app {

using platform::GameObject;
using platform::Vec2;
using platform::Vec3;

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kPopUpHeight = 2.4f;   // world units above the character's feet
constexpr float kPopUpStep = 70.0f;    // a new number pushes the older ones up this far
constexpr float kCoinBend = 160.0f;    // how far a coin's path bows to the side
// With start speeds from 150 up to 250 down, a piece reaches the fall limit below after (150 +
// 520) / 700, about 0.96 s, at the latest.
constexpr float kConfettiGravity = 700.0f;
constexpr float kConfettiFall = 520.0f;  // the fastest a piece falls, UI units per second
constexpr int kBurstCount = 26;

// The screen in UI units, as the canvas lays it out.
Vec2 ScreenInUi(platform::World& world, int& w, int& h, float& scale) {
  w = world.input().screenWidth();
  h = world.input().screenHeight();
  // Without a usable screen size a 1080 by 1920 portrait screen stands in, which also keeps zeros
  // out of the scale. The size is written back through w and h, so callers project with the same
  // numbers.
  if (w <= 0 || h <= 0) w = 1080, h = 1920;
  scale = world.ui().scaleFactor(w, h);
  // Pixels divided by the scale give UI units: 540 by 960 pixels at scale 0.5 are 1080 by 1920
  // units.
  return {float(w) / scale, float(h) / scale};
}

}  // namespace

void FeedbackDisplay::OnEnabled() {
  UpdateScheduler::AddOrderedAfterUpdate(UpdateCallback::Of<&FeedbackDisplay::AfterUpdate>(this), kAfterUpdateOrder);
}

void FeedbackDisplay::OnDisabled() {
  // Removed ahead of the early return below, so the scheduler drops this callback during a
  // teardown too.
  UpdateScheduler::RemoveOrderedAfterUpdate(UpdateCallback::Of<&FeedbackDisplay::AfterUpdate>(this), kAfterUpdateOrder);
  if (scene().tearingDown()) return;  // what the looks point to may be gone already
  // Nothing is left half shown: props get their colours back, the camera its place.
  for (Flash& f : flashes_) EndFlash(f);
  // The camera goes back only if it still stands where the last shake put it; any other position
  // was set by other code and is left alone.
  if (shaken_ && camera && camera->localPosition() == shakenAt_) camera->SetLocalPosition(shakeRest_);
  shaken_ = false;
  shakeLeft_ = 0;
  shakeOffset_ = Vec3(0);
  // Two beats are the whole length of the slow motion, so this single step uses up what is left
  // and sets the effects back to speed 1.
  if (slowLeft_ > 0) AnimateSlowMotion(2 * kSlowBeat);
}

void FeedbackDisplay::OnDestroyed() {
  UpdateScheduler::RemoveOrderedAfterUpdate(UpdateCallback::Of<&FeedbackDisplay::AfterUpdate>(this), kAfterUpdateOrder);
}

// ---- the looks, made once ------------------------------------------------------------------

void FeedbackDisplay::MakeLooks(platform::Scene& scene) {
  // Everything is made once and then only switched on and off, so showing feedback during play
  // creates no objects.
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
    p.text->fontSize = 96;
    // Being active is what marks a pop-up as running: AnimatePopUps skips the inactive ones.
    p.object->SetActive(false);
  }
  for (int i = 0; i < kFlyingCoins; ++i) {
    Coin& c = coins_[std::size_t(i)];
    c.object = &scene.CreateObject("Flying Coin " + std::to_string(i), &layer.transform());
    c.rect = &c.object->AddComponent<platform::UiRect>();
    c.rect->size = Vec2(56, 56);
    c.object->AddComponent<platform::UiImage>(palette.gold, 1.0f, platform::UiImage::Style::Circle);
    // The darker mark is a child of the coin, so it moves, scales and hides with it and needs no
    // handling of its own.
    GameObject& mark = scene.CreateObject("Flying Coin Mark", &c.object->transform());
    mark.AddComponent<platform::UiRect>().size = Vec2(30, 30);
    mark.AddComponent<platform::UiImage>(Vec3(0.85f, 0.6f, 0.1f), 1.0f, platform::UiImage::Style::Circle);
    c.object->SetActive(false);
  }
  const Vec3 confettiColors[] = {palette.good, palette.bad, palette.range, palette.gold, Vec3(0.95f, 0.5f, 0.85f),
                                 Vec3(1, 1, 1)};
  for (int i = 0; i < kConfetti; ++i) {
    Confetto& c = confetti_[std::size_t(i)];
    c.object = &scene.CreateObject("Confetto", &layer.transform());
    c.rect = &c.object->AddComponent<platform::UiRect>();
    // The colours repeat every six pieces, so piece 7 gets index 1. A piece keeps its colour for
    // good; WatchWin renews only its place, size, motion and opacity.
    c.image = &c.object->AddComponent<platform::UiImage>(confettiColors[std::size_t(i) % std::size(confettiColors)],
                                                         1.0f, platform::UiImage::Style::Rect);
    c.object->SetActive(false);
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
  // Unlike the blast and the sparks, the smoke has no burst and streams out instead: 60 a second
  // over 0.8 s, about 48 particles.
  bossBoom_[2]->duration = 0.8f;
  bossBoom_[2]->emissionRate = 60;
  bossBoom_[0] = effect("Boss Blast", Vec3(1.0f, 0.55f, 0.12f), 180, 10.0f, 2.0f, 1.0f, 0);
  bossBoom_[1] = effect("Boss Sparks", Vec3(1.0f, 0.9f, 0.4f), 140, 16.0f, 0.4f, 1.4f, 9);

  // The total is a child of the panel and so shows and hides with it. Without a panel earnedText_
  // is not set here, and AnimateCountUp returns at once while it is null.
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
  // Unscaled time keeps the feedback at its own pace when the game's time scale changes.
  const float dt = world().unscaledDeltaTime();
  WatchPlayer();
  // Has to come before WatchWin, which works out the earned total from the coin_ stored here;
  // coins gained in the winning frame would otherwise be missed.
  WatchCoins();
  WatchKnockBack();
  WatchBoss();
  WatchWin();
  // Set after the watchers, so the first frame without the title still counts as not watching: it
  // only stores the values the start or a reset left behind, and changes show from the next frame
  // on.
  watching_ = !(title && title->isActiveAndEnabled());
  AnimatePopUps(dt);
  AnimateCoins(dt);
  AnimateFlashes(dt);
  AnimateShake(dt);
  AnimateSlowMotion(dt);
  AnimateConfetti(dt);
  AnimateCountUp(dt);
}

// A xorshift generator. A state of zero would stay zero for ever, so rng_ must start from some
// other value.
float FeedbackDisplay::NextRandom() {
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  // Of a 32-bit state the upper 24 bits remain, which a float holds exactly. The largest result is
  // 16777215 / 16777216, so 1 is never returned.
  return float(rng_ >> 8) * (1.0f / 16777216.0f);
}

// Gives UI units measured from the middle of the screen, as anchoredPosition is used here. On a
// 1080 by 1920 screen at scale 1, pixel (540, 1200) becomes (0, 240).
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
  // Allies are counted by their own active flag and not by the hierarchy's, so hiding and showing
  // the whole player does not read as gaining them again.
  int allies = 0;
  if (player->assist)
    for (std::size_t i = 0; i < player->assist->childCount(); ++i)
      if (player->assist->GetChild(i)->gameObject().activeSelf()) ++allies;
  const bool playing = !(title && title->isActiveAndEnabled());
  if (watching_ && playing) {
    char text[24];
    // Subtracted as int, so a loss comes out negative: from 12 to 2 gives -10, which is printed
    // with its sign.
    const int power = int(player->powerLevel) - int(power_);
    const long rate = std::lround((fireRate_ - player->fireRate) * 100.0f);  // a lower rate is faster
    // Both this and the rate are rounded before the test, so a change too small to print as at
    // least 1 shows nothing.
    const long range = std::lround(player->fireDis - fireDis_);
    // One number at most per frame out of these three, with power ahead of rate and rate ahead of
    // range. The one passed over is not shown later, since the stored values move on regardless.
    if (power != 0) {
      std::snprintf(text, sizeof text, "%+d", power);
      ShowPopUp(text, power > 0 ? palette.good : palette.bad);
    } else if (rate != 0) {
      std::snprintf(text, sizeof text, "%+ld RATE", rate);
      ShowPopUp(text, rate > 0 ? palette.good : palette.bad);
    } else if (range != 0) {
      std::snprintf(text, sizeof text, "%+ld RANGE", range);
      ShowPopUp(text, range > 0 ? palette.range : palette.bad);
    }
    // The triple shot and the allies are tested apart from the chain above, so they can appear in
    // the same frame as a number, which is then pushed up.
    if (player->isTriple && !triple_) ShowPopUp("x3", palette.triple);
    // However many allies join within one frame, a single text appears.
    if (allies > allies_) ShowPopUp("+1 ALLY", palette.gold);
  }
  // Stored while the title shows as well, so the values set by a reset become the new starting
  // point and cause no pop-up.
  power_ = player->powerLevel;
  fireRate_ = player->fireRate;
  fireDis_ = player->fireDis;
  triple_ = player->isTriple;
  allies_ = allies;
}

void FeedbackDisplay::WatchCoins() {
  if (!setting) return;
  const std::int32_t coin = setting->coin;
  const bool playing = !(title && title->isActiveAndEnabled());
  // Follows the balance while the title shows and stands still once play begins; WatchWin
  // subtracts it to get the coins of this level.
  if (!playing) levelStartCoin_ = coin;
  if (watching_ && playing && coin > coin_ && coinTarget) {
    // Coins are picked up where the character stands.
    const Vec2 from = player ? ScreenPointOf(player->transform().position() + Vec3(0, 1.0f, 0)) : Vec2(0, 0);
    // One flying coin for every 10 gained, but at least one: a gain of 5 sends 1 and a gain of 30
    // sends 3, if kCoinsPerPickup allows it. The difference is taken in 64 bits so that it cannot
    // overflow.
    const int n = std::clamp(int((std::int64_t(coin) - coin_) / 10), 1, kCoinsPerPickup);
    int launched = 0;
    for (Coin& c : coins_) {
      // Coins still in the air are not taken again. When few are free, fewer fly than n, which
      // changes only the picture and not the balance.
      if (c.flying) continue;
      c.flying = true;
      // A negative age is a waiting time: the third coin starts at minus two staggers, and
      // AnimateCoins leaves it hidden until its age reaches zero.
      c.age = -kCoinStagger * float(launched);
      c.from = from + Vec2(NextRandom() - 0.5f, NextRandom() - 0.5f) * 90.0f;
      // Up to 160 units to either side and up to 80 up or down, so coins of one pickup take
      // different paths.
      c.bend = Vec2((NextRandom() - 0.5f) * 2.0f * kCoinBend, (NextRandom() - 0.5f) * kCoinBend);
      if (++launched == n) break;
    }
  }
  coin_ = coin;
}

void FeedbackDisplay::WatchKnockBack() {
  if (!player) return;
  // Only the change to knocked back starts a shake, so a knock-back lasting many frames shakes
  // once.
  if (player->isKnockedBack && !knockedBack_) Shake(kShakeTime, kShakeAmplitude);
  knockedBack_ = player->isKnockedBack;
}

void FeedbackDisplay::WatchBoss() {
  if (!boss) return;
  // Reacts once per defeat. The flag stored below is cleared again when the boss is reset, which
  // makes the next defeat count.
  if (boss->defeated && !defeated_) {
    const Vec3 at = boss->transform().position() + Vec3(0, 3.5f, 0);
    for (platform::ParticleEffect* e : bossBoom_) {
      if (!e) continue;
      e->transform().SetPosition(at);
      // Cleared and stopped before playing, so that particles left from an earlier defeat do not
      // mix with the new explosion.
      e->Clear();
      e->Stop();
      e->Play();
    }
    slowLeft_ = 2 * kSlowBeat;
    // A step of zero sets the slow speed at once without using up any of the beat.
    AnimateSlowMotion(0);
    Shake(kBossShakeTime, kBossShakeAmplitude);
  }
  defeated_ = boss->defeated;
}

void FeedbackDisplay::WatchWin() {
  const bool won = completePanel && completePanel->activeSelf();
  if (won && !won_) {
    // Never below zero, even if the balance has dropped under its value at the start of the level.
    earned_ = std::max(0, int(std::int64_t(coin_) - levelStartCoin_));
    countAge_ = 0;
    // No real total is -1, so the first step of the count writes its text even when nothing was
    // earned.
    shownEarned_ = -1;
    int w = 0, h = 0;
    float scale = 1;
    const Vec2 screen = ScreenInUi(world(), w, h, scale);
    confettiLeft_ = kConfettiTime;
    for (Confetto& c : confetti_) {
      // Spread over the upper part of the screen, already falling, so the first frame shows it.
      c.position = Vec2((NextRandom() - 0.5f) * screen.x, screen.y * (0.1f + 0.42f * NextRandom()));
      c.velocity = Vec2((NextRandom() - 0.5f) * 260.0f, 150.0f - 400.0f * NextRandom());
      c.width = 14.0f + 14.0f * NextRandom();
      // AnimateConfetti changes only the shown width; c.width keeps the full one, from which each
      // frame's width is worked out.
      c.rect->size = Vec2(c.width, c.width * 1.6f);
      c.spin = 4.0f + 8.0f * NextRandom();
      c.phase = NextRandom() * 2 * kPi;
      c.image->alpha = 1;
      c.rect->anchoredPosition = c.position;
      c.object->SetActive(true);
    }
  } else if (!won && won_) {
    // The panel closed before the confetti ran out: with no time left, the call below takes the
    // branch that hides all pieces.
    confettiLeft_ = 0;
    AnimateConfetti(0);
  }
  won_ = won;
}

// ---- showing -------------------------------------------------------------------------------

void FeedbackDisplay::ShowPopUp(const char* text, Vec3 color) {
  if (!player || !popUpLayer_) return;
  // The starting point is moved and not the rectangle, because AnimatePopUps works the position
  // out from p.from each frame and would overwrite it.
  for (PopUp& p : popUps_)
    if (p.object->activeSelf()) p.from.y += kPopUpStep;
  // The slots are used in turn, so when all are showing the oldest one is cut short and reused.
  PopUp& p = popUps_[std::size_t(nextPopUp_)];
  nextPopUp_ = (nextPopUp_ + 1) % kPopUps;
  // Taken once: the text stays at this place on the screen and does not follow the character.
  p.from = ScreenPointOf(player->transform().position() + Vec3(0, kPopUpHeight, 0));
  p.age = 0;
  p.text->SetText(text);  // a few characters: no allocation
  p.text->color = color;
  p.rect->anchoredPosition = p.from;
  p.fade->alpha = 1;
  p.object->SetActive(true);
  Burst(color);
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
  // A running shake is weighed by the time it has left: amplitude 0.3 with a third to go counts as
  // 0.1, so a new shake of 0.2 replaces it.
  if (amplitude < now) return;
  shakeTime_ = shakeLeft_ = time;
  shakeAmplitude_ = amplitude;
}

void FeedbackDisplay::OnPropHit(GameObject& prop) {
  // Looks for the prop's own slot first. A second slot for the same prop would store the whitened
  // colours as the base, and the prop would stay pale.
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
    // Gives the evicted prop its colours back and sets the count to zero, which CollectMeshes
    // needs because it appends from there.
    EndFlash(*slot);
  }
  slot->prop = prop.handle();
  // A prop without any mesh leaves the count at zero, so the slot still counts as free.
  CollectMeshes(prop.transform(), *slot);
  slot->left = kFlashTime;
}

// Walks the prop and its children depth first until the slot is full; meshes beyond kFlashMeshes
// simply do not flash.
void FeedbackDisplay::CollectMeshes(platform::Transform& t, Flash& f) {
  if (f.count >= kFlashMeshes) return;
  if (auto* m = t.gameObject().GetComponent<platform::MeshRenderer>()) {
    f.meshes[std::size_t(f.count)] = platform::Handle<platform::MeshRenderer>(m);
    f.base[std::size_t(f.count)] = m->color;
    ++f.count;
  }
  for (std::size_t i = 0; i < t.childCount(); ++i) CollectMeshes(*t.GetChild(i), f);
}

// Also fine for an idle slot, where the loop has nothing to do. Meshes destroyed in the meantime
// read as null through their handles and are skipped.
void FeedbackDisplay::EndFlash(Flash& f) {
  for (int i = 0; i < f.count; ++i)
    if (platform::MeshRenderer* m = f.meshes[std::size_t(i)].get()) m->color = f.base[std::size_t(i)];
  f.count = 0;
  f.left = 0;
  f.prop.reset();
}

// ---- animating -----------------------------------------------------------------------------

void FeedbackDisplay::AnimatePopUps(float dt) {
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
    // Halfway through its life a pop-up has already made 0.75 of its rise.
    p.rect->anchoredPosition = p.from + Vec2(0, kPopUpRise * rise);
    // Grows from 0.6 to 1.2 in the first 15 percent of the life and settles at 1.0 by 30 percent.
    const float pop = t < 0.15f ? 0.6f + 0.6f * std::sin(t / 0.15f * kPi * 0.5f)
                                : 1.2f - 0.2f * std::min(1.0f, (t - 0.15f) / 0.15f);
    p.object->transform().SetLocalScale(Vec3(pop, pop, 1));
    p.fade->alpha = t < 0.5f ? 1.0f : 1.0f - (t - 0.5f) * 2.0f;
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
    // The target is worked out at most once a frame, and only if some coin is flying.
    if (!any) to = coinTargetPosition(), any = true;
    c.age += dt;
    if (c.age < 0) continue;
    const float t = c.age / kCoinFlyTime;
    if (t >= 1) {
      c.flying = false;
      c.object->SetActive(false);
      ++coinsLanded_;
      bump_ = kBumpTime;
      continue;
    }
    if (!c.object->activeSelf()) c.object->SetActive(true);
    // Along a bowed path, slow at first and fast into the counter.
    const float u = t * t;
    // The middle point of a quadratic curve. It pulls with a weight of at most one half, so a bend
    // of 160 moves the path 80 units off the straight line.
    const Vec2 control = (c.from + to) * 0.5f + c.bend;
    const Vec2 p = c.from * ((1 - u) * (1 - u)) + control * (2 * u * (1 - u)) + to * (u * u);
    c.rect->anchoredPosition = p;
    // Swells in mid-flight, about 1.29 at half time, and shrinks to 0.75 on arrival.
    const float s = 1.0f + 0.35f * std::sin(t * kPi) - 0.25f * u;
    c.object->transform().SetLocalScale(Vec3(s, s, 1));
  }
  if (bump_ > 0) {
    // The sine is zero at both ends, so the counter peaks at 1.3 and the step that reaches zero
    // leaves it at scale 1. Another landing starts it over.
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
    // A prop switched off in mid-flash is restored here as well, so it does not come back into use
    // with pale colours.
    if (!prop || !prop->activeInHierarchy() || f.left <= 0) {
      EndFlash(f);
      continue;
    }
    // Blended from the stored base each frame, so nothing adds up: a channel of 0.2 starts at 0.2
    // + 0.8 * 0.85 = 0.88 and returns to 0.2.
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
    // Squared, so the shake dies away quickly: at half time a quarter of the amplitude is left.
    const float a = shakeAmplitude_ * k * k;
    offset = Vec3(std::sin(shakePhase_ * 71.0f) * a, std::sin(shakePhase_ * 53.0f + 1.3f) * a * 0.7f, 0);
  }
  if (!shaken_ && offset == Vec3(0)) return;
  const Vec3 p = camera->localPosition();
  // While the camera stands where the shake left it, the old resting place holds; otherwise its
  // present position becomes the new one.
  if (!shaken_ || p != shakenAt_) shakeRest_ = p;
  camera->SetLocalPosition(shakeRest_ + offset);
  // Read back and not worked out, because the comparison in the next frame is exact.
  shakenAt_ = camera->localPosition();
  shakeOffset_ = offset;
  shaken_ = offset != Vec3(0);
}

// The slow-motion beat of the boss's end: the explosions run slow, then come back to speed.
// Only effects slow down; the game's own clock runs on, so no outcome changes.
void FeedbackDisplay::AnimateSlowMotion(float dt) {
  if (slowLeft_ <= 0 && effectSpeed_ == 1.0f) return;
  slowLeft_ = std::max(0.0f, slowLeft_ - dt);
  // The first beat stays fully slow and the second rises evenly: in the middle of it the speed is
  // halfway between kSlowSpeed and 1.
  const float back = slowLeft_ >= kSlowBeat ? 0.0f : 1.0f - slowLeft_ / kSlowBeat;
  // Ends on exactly 1, which the early return above compares with.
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
  // Opaque until the last 0.6 s, then fading; with 0.3 s left the opacity is one half.
  const float alpha = std::clamp(confettiLeft_ / 0.6f, 0.0f, 1.0f);
  for (Confetto& c : confetti_) {
    c.velocity.y = std::max(c.velocity.y - kConfettiGravity * dt, -kConfettiFall);
    c.phase += c.spin * dt;
    c.position += Vec2(c.velocity.x + std::sin(c.phase * 0.5f) * 80.0f, c.velocity.y) * dt;
    c.rect->anchoredPosition = c.position;
    // A flat piece turning over: its width comes and goes.
    c.rect->size.x = std::max(2.0f, c.width * std::abs(std::cos(c.phase)));
    c.image->alpha = alpha;
  }
}

void FeedbackDisplay::AnimateCountUp(float dt) {
  if (countAge_ < 0 || !earnedText_) return;
  const float t = std::min(1.0f, countAge_ / kCountUpTime);
  const int n = int(std::lround(float(earned_) * t));
  // The text is rebuilt only when the rounded number changes.
  if (n != shownEarned_) {
    char text[16];
    std::snprintf(text, sizeof text, "+%d", n);
    earnedText_->SetText(text);
    shownEarned_ = n;
  }
  // The full total has been written by the time t reaches 1; the negative age then stops the count
  // until the next win.
  countAge_ = t >= 1 ? -1.0f : countAge_ + dt;
}

// ---- for tests -----------------------------------------------------------------------------

FeedbackDisplay::PopUpView FeedbackDisplay::popUp(int i) const {
  const PopUp& p = popUps_[std::size_t(i)];
  return {p.object && p.object->activeSelf(), p.text ? p.text->text().c_str() : "", p.text ? p.text->color : Vec3(0)};
}

// Includes coins still waiting for their staggered start, which are not visible yet.
int FeedbackDisplay::coinsInFlight() const {
  int n = 0;
  for (const Coin& c : coins_) n += c.flying ? 1 : 0;
  return n;
}

Vec2 FeedbackDisplay::coinPosition(int i) const { return coins_[std::size_t(i)].rect->anchoredPosition; }

int FeedbackDisplay::confettiShown() const {
  int n = 0;
  for (const Confetto& c : confetti_) n += c.object && c.object->activeSelf() ? 1 : 0;
  return n;
}

}  // namespace app
