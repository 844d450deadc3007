#include "app/modes/autoplay_bot.h"

#include <algorithm>
#include <cmath>

#include "combat/boss_manager.h"
#include "core/scene_contract.h"
#include "flow/game_manager.h"
#include "level/enemy_manager.h"
#include "level/fuel_manager.h"
#include "level/gate_manager.h"
#include "level/obstacle_manager.h"
#include "level/stand_manager.h"
#include "platform/pool.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "player/player_controller.h"

namespace app {

namespace {

constexpr float kLanes[] = {-1.5f, -1.1f, -0.8f, -0.4f, 0.0f, 0.4f, 0.8f, 1.1f, 1.5f};
constexpr float kLookAhead = 9.0f;       // world z the bot plans over
constexpr double kTapHold = 0.03;        // seconds a tap keeps the pointer down (at least a frame)
constexpr double kTapPause = 1.0 / 3.0;  // seconds the pointer stays up after a tap on a control
constexpr float kSideLimit = 1.7f;       // the character's x stays within this

// How much a prop ahead is worth to run through, and how wide it is.
struct Worth {
  float value = 0;
  float halfWidth = 0.5f;
};

Worth WorthOf(const platform::GameObject& o, const PlayerController& player) {
  if (auto* g = o.GetComponent<GateManager>()) {
    switch (g->type) {
      case GateType::kRateUp: return {g->value > 0 ? 3.0f + g->value * 0.1f : -3.0f, 0.8f};
      case GateType::kRangeUp: return {g->value > 0 ? (player.fireDis < 10 ? 3.0f : 0.5f) : -3.0f, 0.8f};
      case GateType::kRateDown:
      case GateType::kRangeDown: return {g->value > 0 ? -4.0f : 2.0f, 0.8f};
      case GateType::kAssist: {
        const bool room = player.assist && (!player.assist->GetChild(0)->gameObject().activeSelf() ||
                                            !player.assist->GetChild(1)->gameObject().activeSelf());
        return {room ? 6.0f : 0.0f, 0.8f};
      }
      case GateType::kTriple: return {player.isTriple ? 0.0f : 6.0f, 0.8f};
      case GateType::kFormUp: return {9.0f, 0.8f};
      case GateType::kFormDown: return {-9.0f, 0.8f};
      default: return {0, 0.8f};
    }
  }
  if (auto* f = o.GetComponent<FuelManager>()) return {2.0f + f->value * 0.2f, 0.45f};
  if (o.CompareTag(tag::kCoin)) return {1.0f, 0.45f};
  if (auto* s = o.GetComponent<StandManager>()) {
    // Worth shooting down when the volleys can break it before the character arrives.
    const float z = o.transform().position().z;
    const float volleys = std::max(0.0f, (std::min(z, player.fireDis) - 1.0f) / 3.0f / player.fireRate);
    return {float(s->def) <= volleys * 0.8f ? 0.5f : -10.0f, 0.6f};
  }
  if (o.GetComponent<EnemyManager>()) return {-2.0f, 0.5f};
  if (o.GetComponent<ObstacleManager>()) return {-12.0f, 0.7f};
  return {};
}

}  // namespace

AutoplayBot::AutoplayBot(platform::World& world, const GameScene& scene, BotOptions options)
    : world_(world), scene_(scene), options_(options), rng_(options.seed * 0x9E3779B97F4A7C15ull + 7) {
  pointer_ = platform::Vec2(world.input().screenWidth() * 0.5f, world.input().screenHeight() * 0.2f);
  for (platform::GameObject* container : {scene.gateContainer, scene.itemContainer, scene.obstacleContainer})
    if (container)
      for (Pool* pool : container->GetComponents<Pool>()) propPools_.push_back(pool);
}

platform::Vec2 AutoplayBot::CentreOf(const platform::Button& button) const {
  const auto* rect = button.GetComponent<platform::UiRect>();
  if (!rect) return pointer_;
  const auto r = world_.ui().ScreenRectOf(*rect);
  return platform::Vec2(r.x + r.w * 0.5f, r.y + r.h * 0.5f);
}

void AutoplayBot::Tap(platform::InputFrame& out, platform::Vec2 at, float dt) {
  // Down for a moment (at least a frame), then up where it was: a press and a release inside
  // the control, and a pause before the next move.
  pointer_ = at;
  out.pointer = at;
  out.pointerDown = true;
  ++tapPhase_;
  tapDownFor_ += dt;
  if (tapDownFor_ >= kTapHold) {
    tapPhase_ = 0;
    tapDownFor_ = 0;
    waitFor_ = kTapPause;
  }
}

float AutoplayBot::ChooseLane() {
  const PlayerController& player = *scene_.player;
  // The props ahead, read once; then each lane is scored against them.
  struct Ahead {
    float x, z;
    Worth worth;
  };
  Ahead ahead[256];
  int count = 0;
  const float stageZ = scene_.stage ? scene_.stage->position().z : 0.0f;
  for (const Pool* pool : propPools_) {
    for (const auto& h : pool->pooledObjectList) {
      const platform::GameObject* o = h.get();
      if (!o || !o->activeInHierarchy() || count == 256) continue;
      const platform::Vec3 p = o->transform().position();
      if (p.z < -0.5f || p.z > kLookAhead) continue;
      Worth worth = WorthOf(*o, player);
      if (options_.player && o->GetComponent<GateManager>() && MisreadsGateRow(p.z - stageZ))
        worth.value = -worth.value;
      ahead[count++] = Ahead{p.x, p.z, worth};
    }
  }
  if (scene_.gateTriple && scene_.gateTriple->gameObject().activeInHierarchy() && count < 256) {
    const platform::Vec3 p = scene_.gateTriple->position();
    if (p.z > -0.5f && p.z < kLookAhead) {
      Worth worth{player.isTriple ? 0.0f : 6.0f, 0.8f};
      if (options_.player && MisreadsGateRow(p.z - stageZ)) worth.value = -worth.value;
      ahead[count++] = Ahead{p.x, p.z, worth};
    }
  }
  float best = lane_;
  float bestScore = -1e9f;
  const float x = player.transform().position().x;
  for (float lane : kLanes) {
    float score = -std::abs(lane - x) * 0.3f;  // prefer staying put
    for (int i = 0; i < count; ++i) {
      const float reach = ahead[i].worth.halfWidth + 0.35f;  // the character's own half width
      if (std::abs(ahead[i].x - lane) > reach) continue;
      score += ahead[i].worth.value / (1.0f + std::max(0.0f, ahead[i].z) * 0.25f);
    }
    if (score > bestScore) {
      bestScore = score;
      best = lane;
    }
  }
  return best;
}

void AutoplayBot::Sample(std::uint64_t, platform::InputFrame& out) {
  out.keysDown.clear();
  out.pointerDown = false;
  out.pressedSinceLast = false;
  out.pointer = pointer_;
  const float dt = world_.deltaTime() > 0 ? world_.deltaTime() : platform::World::kDefaultFrameTime;
  // Half a frame of pause left is none: the pause ends on the frame nearest to its length.
  if (waitFor_ >= 0.5 * dt) {
    waitFor_ -= dt;
    down_ = false;
    return;
  }
  const PlayerController& player = *scene_.player;

  // Result panel shown: press its button when the runner wants the next level.
  for (auto [panel, button] :
       {std::pair{scene_.completePanel, scene_.restartOnComplete}, std::pair{scene_.failPanel, scene_.restartOnFail}}) {
    if (panel && panel->activeInHierarchy() && button) {
      if (continueAfterResult) Tap(out, CentreOf(*button), dt);
      down_ = false;
      return;
    }
  }
  // Terms panel first, then the title.
  if (platform::Button* accept = scene_.acceptTerms.get(); accept && accept->gameObject().activeInHierarchy()) {
    Tap(out, CentreOf(*accept), dt);
    return;
  }
  if (scene_.title && scene_.title->enabled() && scene_.tapToStart) {
    if (options_.player) PersonReset();
    Tap(out, CentreOf(*scene_.tapToStart), dt);
    lane_ = 0;
    // The run starts from the middle of the screen, with room to steer both ways.
    if (tapPhase_ == 0)
      pointer_ = platform::Vec2(world_.input().screenWidth() * 0.5f, world_.input().screenHeight() * 0.3f);
    return;
  }
  if (!player.isControl) {
    down_ = false;
    tapDownFor_ = 0;  // the boss phase opens with a tap
    bossClock_ = -1;
    return;
  }
  if (options_.player) {
    if (player.isRush) PersonBossTaps(out, dt);
    else PersonRun(out, dt);
    return;
  }
  if (player.isRush) {
    // Boss phase: taps at the configured rate, in seconds, whatever the frame length. As on a
    // touch screen, a tap that begins while the last one is still down, or ends within the
    // frame, is a press of its own; taps that fall into one frame make one press.
    if (options_.tapsPerSecond <= 0) return;
    tapClock_ += dt;
    const double period = 1.0 / options_.tapsPerSecond;
    if (tapClock_ >= period) {
      tapClock_ = std::fmod(tapClock_, period);
      tapDownFor_ = 0;
      out.pressedSinceLast = true;
    }
    down_ = tapDownFor_ < kTapHold;
    out.pointerDown = down_;
    tapDownFor_ += dt;
    return;
  }
  // Run: hold, and steer by moving the pointer sideways.
  lane_ = ChooseLane();
  const float x = player.transform().position().x;
  const float maxStep = options_.steerSpeed * dt;
  const float step = std::clamp(lane_ - x, -maxStep, maxStep);
  const float width = float(world_.input().screenWidth());
  // The controller turns a pointer step of d pixels into d / width * 200 * dt world units.
  if (down_) pointer_.x += step * width / (PlayerController::kSteeringGain * dt);
  out.pointer = pointer_;
  out.pointerDown = true;
  down_ = true;
}

// ---- A person's play -----------------------------------------------------------------------

float AutoplayBot::Gauss() {
  // Twelve uniform draws less six: mean 0, deviation 1, and the same on every machine.
  float sum = 0;
  for (int i = 0; i < 12; ++i) sum += rng_.Value();
  return sum - 6.0f;
}

void AutoplayBot::PersonReset() {
  clock_ = 0;
  plannedHead_ = plannedCount_ = 0;
  aimedLane_ = aimError_ = 0;
  liftUntil_ = -1;
  nextLiftAt_ = -1;  // drawn when the run begins
  gateRowCount_ = 0;
  bossClock_ = -1;
  pendingPresses_ = 0;
}

bool AutoplayBot::MisreadsGateRow(float trackZ) {
  // Both gates of a row sit at one place on the track: one draw decides the row.
  const int key = int(std::lround(trackZ * 2.0f));
  for (std::size_t i = 0; i < gateRowCount_; ++i)
    if (gateRows_[i].key == key) return gateRows_[i].misread;
  const bool misread = rng_.Value() < options_.player->worseGateChance;
  gateRows_[gateRowCount_ % gateRows_.size()] = GateRow{key, misread};
  if (gateRowCount_ < gateRows_.size()) ++gateRowCount_;
  return misread;
}

void AutoplayBot::PersonRun(platform::InputFrame& out, float dt) {
  const PlayerProfile& who = *options_.player;
  const float width = float(world_.input().screenWidth());
  auto lift = [&](double seconds) {
    liftUntil_ = clock_ + seconds;
    down_ = false;
    out.pointerDown = false;
  };
  clock_ += dt;
  if (nextLiftAt_ < 0)
    nextLiftAt_ = who.liftEverySeconds > 0 ? -who.liftEverySeconds * std::log(1.0 - 0.999 * rng_.Value()) : 1e30;
  if (clock_ < liftUntil_) return lift(liftUntil_ - clock_);
  if (clock_ >= nextLiftAt_) {
    // The habit of letting go now and then (a re-grip, a look away): the run stops meanwhile.
    nextLiftAt_ = clock_ + who.liftSeconds - who.liftEverySeconds * std::log(1.0 - 0.999 * rng_.Value());
    return lift(who.liftSeconds);
  }

  // The lane wanted now is acted on after the reaction delay.
  planned_[(plannedHead_ + plannedCount_) % kPlanned] = Planned{clock_, ChooseLane()};
  if (plannedCount_ < kPlanned) ++plannedCount_;
  else plannedHead_ = (plannedHead_ + 1) % kPlanned;
  while (plannedCount_ > 1 && planned_[(plannedHead_ + 1) % kPlanned].at <= clock_ - who.reactionSeconds) {
    plannedHead_ = (plannedHead_ + 1) % kPlanned;
    --plannedCount_;
  }
  const float meant = planned_[plannedHead_].lane;
  if (std::abs(meant - aimedLane_) > 0.05f) {
    aimedLane_ = meant;
    aimError_ = Gauss() * who.steerErrorSd;  // each new aim lands a little off
  }
  const float x = scene_.player->transform().position().x;
  const float goal = std::clamp(aimedLane_ + aimError_, -kSideLimit, kSideLimit);
  const float maxStep = who.steerSpeed * dt;
  const float step = std::clamp(goal - x, -maxStep, maxStep);
  if (down_) pointer_.x += step * width / (PlayerController::kSteeringGain * dt);
  if (pointer_.x < 0.04f * width || pointer_.x > 0.96f * width) {
    // The finger reached the screen's edge: it is lifted and put down again nearer the middle.
    pointer_.x = width * 0.5f;
    return lift(0.12);
  }
  out.pointer = pointer_;
  out.pointerDown = true;
  down_ = true;
}

void AutoplayBot::PersonBossTaps(platform::InputFrame& out, float dt) {
  const PlayerProfile& who = *options_.player;
  if (bossClock_ < 0) {
    bossClock_ = 0;
    nextTapAt_ = who.reactionSeconds;  // the first tap answers the fight's start
    tapUpAt_ = -1;
    pendingPresses_ = 0;
  }
  // Taps happen in continuous time; a frame sees them as a touch screen's events: every press
  // in the frame is a press (the device hands a second one to the next frame), and the finger
  // is down at the frame's end only if the last tap still holds it.
  const double end = bossClock_ + dt;
  while (nextTapAt_ < end) {
    pendingPresses_ = std::min(pendingPresses_ + 1, 4);
    tapUpAt_ = nextTapAt_ + who.tapHoldMin + (who.tapHoldMax - who.tapHoldMin) * rng_.Value();
    const double interval = (1.0 / who.tapsPerSecond) * (1.0 + who.tapJitter * Gauss());
    nextTapAt_ += std::max(interval, 0.05);
  }
  bossClock_ = end;
  const bool pressed = pendingPresses_ > 0;
  if (pressed) --pendingPresses_;
  down_ = tapUpAt_ >= end || pressed;
  out.pointerDown = down_;
  out.pressedSinceLast = pressed;
}

}  // namespace app
