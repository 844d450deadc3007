// BallManager: a fireball in flight. Straight flight (angle not 0) along a fixed direction until
// it passes world z `dis`; path flight (angle 0) along a randomised curve towards `target`, then
// homing. Hits are decided by whatever it enters (tag::kFireBall).
#pragma once

#include <cstdint>

#include "platform/math.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/tween.h"

namespace platform {
class Trail;
class Physics;
}  // namespace platform

class BallManager : public platform::Component {
 public:
  static constexpr float kPathTime = 3.0f;     // length of the path motion
  static constexpr float kHomingAfter = 1.5f;  // flight time at which homing takes over
  static constexpr float kHomingSpeed = 8.0f;  // units per second
  // The collision layer of every fireball: fireballs never meet one another, so the physics
  // world does not even test their pairs.
  static constexpr int kCollisionLayer = 1;
  // Puts that rule into the physics world.
  static void SetUpCollisionLayer(platform::Physics& physics);

  bool isNoTrail = false;
  std::uint8_t angle = 90;                // 0: path flight; otherwise the straight direction in degrees
  float dis = 5.0f;                       // straight: the world z beyond which it retires
  float speed = 5.0f;                     // straight: distance per second
  platform::Transform* target = nullptr;  // path: the point it flies to (aim points are never destroyed)

  void FrameUpdate();

  platform::Vec3 flightDirection() const { return flightDirection_; }
  float flightTime() const { return flightTime_; }

 protected:
  void OnAttached() override;
  void OnCreated() override;
  void OnEnabled() override;
  void OnSceneStart() override;
  void OnDisabled() override;
  void OnDestroyed() override;

 private:
  platform::Routine LaunchRoutine();
  void FlyStraight(float dt);
  void FlyPath(float dt);

  platform::Vec3 flightDirection_{0, 0, 1};
  float flightTime_ = 0;
  platform::Tween pathTween_;
  platform::Trail* trail_ = nullptr;  // on the fireball or one of its children; none: nothing to clear
  platform::Routine firstLaunch_;     // made with the copy, not yet started (see OnAttached)
  bool firstLaunchReady_ = false;
};
