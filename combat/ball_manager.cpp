#include "combat/ball_manager.h"

#include <array>
#include <cmath>

#include "platform/effects.h"
#include "platform/physics.h"
#include "platform/random.h"
#include "platform/update_scheduler.h"
#include "platform/world.h"

void BallManager::SetUpCollisionLayer(platform::Physics& physics) {
  physics.SetLayerCollision(kCollisionLayer, kCollisionLayer, false);
}

using platform::Vec3;

namespace {
constexpr float kDegToRad = 0.017453292f;
constexpr int kPathResolution = 10;
constexpr float kMiddleJitter = 3.0f;  // the curve's middle point wanders up to this far
}  // namespace

void BallManager::OnCreated() { trail_ = gameObject().GetComponentInChildren<platform::Trail>(); }

void BallManager::OnAttached() {
  // The first flight's routine frame is made with the copy (before play for the copies a pool
  // makes then). Each fireball then holds at most one frame, its own or one given back by an
  // earlier flight, so a new peak of fireballs in flight finds the frames already there.
  firstLaunch_ = LaunchRoutine();
  firstLaunchReady_ = true;
}

void BallManager::OnEnabled() {
  if (angle == 0) {
    flightTime_ = 0;
    if (firstLaunchReady_) {
      firstLaunchReady_ = false;
      StartRoutine(std::move(firstLaunch_));
    } else {
      StartRoutine(LaunchRoutine());
    }
  }
  world().scheduler().AddUpdate(UpdateCallback::Of<&BallManager::FrameUpdate>(this));
}

void BallManager::OnSceneStart() {
  // angle never changes, so the direction stays valid through every reuse.
  if (angle != 0) {
    const float a = static_cast<float>(angle) * kDegToRad;
    flightDirection_ = Vec3(std::cos(a), 0, std::sin(a));
  }
}

void BallManager::OnDisabled() {
  if (angle == 0 && pathTween_.IsActive()) pathTween_.Kill();
  // Both kinds: the pool hands this fireball out again at the thrower, and its old streak would
  // join the two places.
  if (!isNoTrail && trail_) trail_->Clear();
  world().scheduler().RemoveUpdate(UpdateCallback::Of<&BallManager::FrameUpdate>(this));
}

void BallManager::OnDestroyed() {
  world().scheduler().RemoveUpdate(UpdateCallback::Of<&BallManager::FrameUpdate>(this));
}

platform::Routine BallManager::LaunchRoutine() {
  // The thrower places the fireball and sets its target after the pool has activated it, so
  // the path waits for the next frame.
  co_await platform::NextFrame{};
  const Vec3 p = transform().position();
  const Vec3 t = target ? target->position() : p;
  const Vec3 r = world().random().InsideUnitSphere();
  // The middle bulges out on the target's side and is jittered.
  const std::array<Vec3, 3> points{p, (p + t) / 2.0f + Vec3(t.x, 0, 0) + kMiddleJitter * r, t};
  // World positions used as positions under the pool's object, which sits at the origin.
  pathTween_ = world().tweens().PathLocal(transform(), points, kPathTime, kPathResolution);
}

void BallManager::FrameUpdate() {
  const float dt = world().deltaTime();
  if (angle != 0) FlyStraight(dt);
  else FlyPath(dt);
}

void BallManager::FlyStraight(float dt) {
  // speed and dis are read afresh: the player may retune fireballs in flight.
  transform().Translate(flightDirection_ * (speed * dt));
  if (transform().position().z > dis) gameObject().SetActive(false);
}

void BallManager::FlyPath(float dt) {
  // Following the curve: the path tween moves the fireball.
  if (flightTime_ < kHomingAfter) {
    flightTime_ += dt;
    return;
  }
  // Homing: leave the curve where it is and head straight for the (possibly re-aimed) target.
  if (pathTween_.IsActive()) pathTween_.Kill();
  if (!target) return;
  const Vec3 from = transform().position();
  const Vec3 to = target->position();
  const Vec3 gap = to - from;
  const float remaining = std::sqrt(gap.x * gap.x + gap.y * gap.y + gap.z * gap.z);
  const float step = kHomingSpeed * dt;
  if (remaining <= step) transform().SetPosition(to);
  else transform().SetPosition(from + gap * (step / remaining));
}
